// SPDX-License-Identifier: MIT
//
// Tolvane has no state, so its copy and move assignment return the object
// assigned to and change nothing: exactly the implicit operators of an empty
// class, which a host may call on objects it keeps.

#include <tolvane.h>

#include <QtTest/qtest.h>

#include <type_traits>
#include <utility>

static_assert(std::is_empty_v<Tolvane>, "Tolvane must have no data members");
static_assert(!std::is_polymorphic_v<Tolvane>, "Tolvane must have no virtual functions");
static_assert(std::is_trivially_copy_assignable_v<Tolvane>);
static_assert(std::is_trivially_move_assignable_v<Tolvane>);
static_assert(std::is_nothrow_copy_assignable_v<Tolvane>);
static_assert(std::is_nothrow_move_assignable_v<Tolvane>);
static_assert(std::is_same_v<decltype(std::declval<Tolvane &>() = std::declval<const Tolvane &>()),
                             Tolvane &>);
static_assert(std::is_same_v<decltype(std::declval<Tolvane &>() = std::declval<Tolvane &&>()),
                             Tolvane &>);
static_assert(std::is_trivially_default_constructible_v<Tolvane>);
static_assert(std::is_trivially_destructible_v<Tolvane>);

class tst_Assignment : public QObject
{
    Q_OBJECT

private slots:
    // Both return the object assigned to, and neither object is changed: both
    // still convert, called through the objects as a host may call them.
    void assignmentReturnsTheObjectAssignedTo()
    {
        Tolvane target;
        Tolvane source;
        QCOMPARE(&(target = source), &target);
        QCOMPARE(&(target = std::move(source)), &target);
        const Tolvane &same = target;
        QCOMPARE(&(target = same), &target);

        QString json;
        QVERIFY(target.serialize(QVariant(1.5), json));
        QVariant value;
        QVERIFY(source.parse(json, value));
        QCOMPARE(value, QVariant(1.5));
    }
};

QTEST_GUILESS_MAIN(tst_Assignment)
#include "tst_assignment.moc"
