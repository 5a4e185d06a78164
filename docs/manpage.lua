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
