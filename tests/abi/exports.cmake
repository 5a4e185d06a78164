# What the library may export: the class Tolvane's four members, parse and
# serialize among them.
set(allowed_exports
    "Tolvane::parse(QString const&, QVariant&)"
    "Tolvane::serialize(QVariant const&, QString&)"
    "Tolvane::operator=(Tolvane const&)"
    "Tolvane::operator=(Tolvane&&)")
list(SUBLIST allowed_exports 0 2 required_exports)
