// Helpers shared by the two XML formats: safe parsing, serialising, walking a tree
// without recursion (a hostile file may nest elements very deeply) and names under the
// prefix a document binds to a namespace.
#pragma once
#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace pramek::document {

// Parses `bytes` keeping everything that saving must reproduce (declaration, comments,
// processing instructions, whitespace-only text). A document type declaration is refused:
// nothing in these formats needs one, and no entity is ever resolved.
bool parseXml(const std::string& bytes, pugi::xml_document& doc, std::string& error);
// The document as UTF-8 text, unindented, its declaration (if any) saying UTF-8.
std::string serializeXml(pugi::xml_document& doc);

// The next node after `n` in document order inside `root`; `descend` false skips the
// children of `n`.
inline pugi::xml_node nextNode(pugi::xml_node n, const pugi::xml_node& root, bool descend) {
  if (descend && n.first_child()) return n.first_child();
  while (n && n != root) {
    if (n.next_sibling()) return n.next_sibling();
    n = n.parent();
  }
  return {};
}

// The prefix the root element binds to `uri` ("" for a default namespace), or
// `fallback` when it binds none.
std::string prefixFor(const pugi::xml_node& root, const char* uri, const char* fallback);

// The local name of `n` when its prefix is `prefix`, else "".
inline std::string_view localName(const pugi::xml_node& n, std::string_view prefix) {
  if (n.type() != pugi::node_element) return {};
  std::string_view name = n.name();
  if (prefix.empty()) return name.find(':') == std::string_view::npos ? name : std::string_view{};
  if (name.size() > prefix.size() + 1 && name.compare(0, prefix.size(), prefix) == 0 &&
      name[prefix.size()] == ':')
    return name.substr(prefix.size() + 1);
  return {};
}

inline std::string qualified(std::string_view prefix, std::string_view local) {
  std::string out;
  if (!prefix.empty()) {
    out.append(prefix);
    out.push_back(':');
  }
  out.append(local);
  return out;
}

// Valid UTF-8 holding only characters XML 1.0 allows: bad bytes become U+FFFD, control
// characters other than tab, CR and LF are left out.
std::string sanitizeXmlText(std::string_view utf8);

// Cuts text (already sanitised) into plain pieces, tabs and line ends (CR LF, CR or LF);
// line ends at the very end are dropped.
enum class Piece { Text, Tab, Break };
template <typename F>
void forEachPiece(std::string_view text, F&& f) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\t' && c != '\n' && c != '\r') continue;
    if (i > start) f(Piece::Text, text.substr(start, i - start));
    if (c == '\t') {
      f(Piece::Tab, std::string_view{});
    } else {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      f(Piece::Break, std::string_view{});
    }
    start = i + 1;
  }
  if (start < text.size()) f(Piece::Text, text.substr(start));
}

}  // namespace pramek::document
