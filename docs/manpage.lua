-- Makes the manual page of docs/tool.md: the sections after its title, with
-- the names that manual pages use (NAME, SYNOPSIS, ...), and links as their
-- text alone, since their targets are files of the source tree.
function Pandoc(doc)
  local blocks = {}
  local started = false
  for _, block in ipairs(doc.blocks) do
    if block.t == "Header" and block.level == 2 then
      started = true
      block.level = 1
      block.content = pandoc.Inlines(pandoc.utils.stringify(block.content):upper())
    end
    if started then
      table.insert(blocks, block)
    end
  end
  return pandoc.Pandoc(blocks, doc.meta)
end

function Link(link)
  return link.content
end

-- A list whose every item opens with bold text and a colon, as in
-- "- **--pretty**: ...", is what a manual page gives as tagged paragraphs.
function BulletList(list)
  local items = {}
  for _, item in ipairs(list.content) do
    local first = item[1]
    if not first or (first.t ~= "Para" and first.t ~= "Plain")
        or first.content[1].t ~= "Strong" then
      return nil
    end
    local colon = nil
    for i, inline in ipairs(first.content) do
      if inline.t == "Str" and inline.text == ":" then
        colon = i
        break
      end
    end
    if not colon then
      return nil
    end
    local term = pandoc.List()
    local rest = pandoc.List()
    for i, inline in ipairs(first.content) do
      if i < colon then
        term:insert(inline)
      elseif i > colon + 1 then
        rest:insert(inline)
      end
    end
    local blocks = pandoc.List({ pandoc.Para(rest) })
    for i = 2, #item do
      blocks:insert(item[i])
    end
    table.insert(items, { term, { blocks } })
  end
  return pandoc.DefinitionList(items)
end

-- groff cannot break a table's text blocks across pages, and lintian warns
-- when one falls on a page break: a table is shown as the plain text of it.
function Table(tbl)
  return pandoc.CodeBlock(pandoc.write(pandoc.Pandoc({ tbl }), "plain"))
end
