// The paragraph model over WordprocessingML (.docx) and OpenDocument text (.odt).
//
// Only the main story counts: w:p under w:body, text:p/text:h under office:text. A
// paragraph nested in another (a text box inside a drawing, a note's body) belongs to
// the object holding it, which makes the outer paragraph ineligible. Replacing a
// paragraph's text rewrites that one element and leaves its properties in place.
#include "document/document.h"

#include <cstring>
#include <utility>

#include "document/internal.h"
#include "document/xml_text.h"
#include "document/zip_package.h"

namespace pramek::document {

const char* const kOpenFailedMessage = "파일을 열지 못했습니다.";
const char* const kDispatchFailedMessage = "CreateDispatch failed.";

const char* ineligibleName(Ineligible reason) {
  switch (reason) {
    case Ineligible::Eligible: return "eligible";
    case Ineligible::Empty: return "empty";
    case Ineligible::InTable: return "in a table";
    case Ineligible::EmbeddedObject: return "holds an embedded object";
    case Ineligible::NoteOrComment: return "holds a note or comment";
    case Ineligible::ManualBreak: return "holds a manual break";
  }
  return "?";
}

namespace {

constexpr const char* kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* kWordStrictNs = "http://purl.oclc.org/ooxml/wordprocessingml/main";
constexpr const char* kOfficeNs = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr const char* kTextNs = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr const char* kTableNs = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr const char* kOdtMime = "application/vnd.oasis.opendocument.text";
constexpr std::size_t kMaxSpaceRun = 10000;  // one text:s element's count

// What a walk over one paragraph found.
struct Scan {
  std::string text;
  bool object = false, note = false, manualBreak = false;
  // The order of the tests decides which reason is reported when several hold. The table comes
  // first, which replaceText relies on to recognise a table paragraph later, and emptiness comes
  // last, so a paragraph holding only a picture counts as an embedded object and not as empty.
  Ineligible reason(bool inTable) const {
    if (inTable) return Ineligible::InTable;
    if (object) return Ineligible::EmbeddedObject;
    if (note) return Ineligible::NoteOrComment;
    if (manualBreak) return Ineligible::ManualBreak;
    if (text.empty()) return Ineligible::Empty;
    return Ineligible::Eligible;
  }
};

// pugixml frees a removed subtree recursively; a hostile file can nest deep enough to
// overflow the stack that way, so the subtree goes leaf by leaf first.
void removeSubtree(pugi::xml_node parent, pugi::xml_node child) {
  // Goes down through first children to a leaf, deletes it and resumes at its parent, until
  // `child` itself has no children left. With child > a > b, b goes first, then a, and the final
  // call removes a bare `child`.
  pugi::xml_node n = child;
  for (;;) {
    if (n.first_child()) {
      n = n.first_child();
    } else if (n == child) {
      break;
    } else {
      pugi::xml_node up = n.parent();
      up.remove_child(n);
      n = up;
    }
  }
  parent.remove_child(child);
}

bool startsWith(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && s.compare(0, p.size(), p) == 0;
}

// ---------------------------------------------------------------- WordprocessingML

bool isDocxMarker(std::string_view local) {
  // Marks that show no text of their own. replaceDocxParagraph leaves those directly under the
  // paragraph in place, so a bookmark or comment range keeps both of its ends.
  return local == "bookmarkStart" || local == "bookmarkEnd" || local == "commentRangeStart" ||
         local == "commentRangeEnd" || local == "permStart" || local == "permEnd" ||
         local == "moveFromRangeStart" || local == "moveFromRangeEnd" ||
         local == "moveToRangeStart" || local == "moveToRangeEnd";
}

// Collects the visible text in document order and notes what would make a rewrite lossy. `w` is
// the document's own prefix for the WordprocessingML namespace; clearing `descend` makes the walk
// pass over a node's children.
Scan scanDocxParagraph(const pugi::xml_node& p, const std::string& w) {
  Scan s;
  pugi::xml_node n = p.first_child();
  while (n) {
    bool descend = true;
    if (n.type() == pugi::node_element) {
      std::string_view local = localName(n, w);
      if (local.empty()) {
        // Another namespace inside a paragraph: alternate content, VML, equations.
        s.object = true;
        descend = false;
      } else if (local == "pPr" || local == "rPr" || local == "sdtPr" || local == "sdtEndPr" ||
                 local == "smartTagPr" || local == "customXmlPr" || local == "del" ||
                 local == "moveFrom" || local == "delText" || local == "instrText" ||
                 local == "delInstrText" || local == "ffData") {
        // None of these is shown text, so they add neither characters nor flags. Skipping pPr
        // whole also matters because its tab stops are w:tab elements too and would otherwise be
        // read as tab characters.
        descend = false;
      } else if (local == "t") {
        // A line end inside w:t shows as a space.
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
          if (c.type() != pugi::node_pcdata && c.type() != pugi::node_cdata) continue;
          for (const char* v = c.value(); *v; ++v) s.text += (*v == '\n' || *v == '\r') ? ' ' : *v;
        }
        descend = false;
      } else if (local == "tab" || local == "ptab") {
        s.text += '\t';
      } else if (local == "br" || local == "cr") {
        // Only the flag records a break; nothing is added to the text, so "a", break, "b" scans as
        // "ab" with the reason ManualBreak.
        s.manualBreak = true;
      } else if (local == "noBreakHyphen") {
        // Hyphens that have elements of their own become the matching Unicode characters. When the
        // paragraph is rewritten they go back as plain characters inside w:t.
        s.text += "\u2011";
      } else if (local == "softHyphen") {
        s.text += "\u00AD";
      } else if (local == "drawing" || local == "pict" || local == "object" || local == "sym" ||
                 local == "ruby" || local == "control" || local == "embedObject" ||
                 local == "fldData") {
        s.object = true;
        descend = false;
      } else if (local == "footnoteReference" || local == "endnoteReference" ||
                 local == "commentReference" || local == "annotationRef") {
        s.note = true;
      }
    }
    n = nextNode(n, p, descend);
  }
  return s;
}

// The character properties of the first run that shows text, else of the first run.
pugi::xml_node firstRunProperties(const pugi::xml_node& p, const std::string& w) {
  // Walks into wrappers such as hyperlinks, so a run nested in one is found too. Deleted and
  // moved-away runs are passed over, since their formatting belongs to text that no longer shows.
  pugi::xml_node first;
  pugi::xml_node n = p.first_child();
  while (n) {
    bool descend = true;
    std::string_view local = localName(n, w);
    if (local == "pPr" || local == "del" || local == "moveFrom" || local == "sdtPr") {
      descend = false;
    } else if (local == "r") {
      if (!first) first = n;
      for (pugi::xml_node t = n.first_child(); t; t = t.next_sibling()) {
        // The first run with a non-empty w:t settles the answer even when it has no rPr: the null
        // node returned then means default formatting, and the search does not go on to a later
        // run.
        if (localName(t, w) == "t" && *t.child_value()) return n.child(qualified(w, "rPr").c_str());
      }
      descend = false;
    }
    n = nextNode(n, p, descend);
  }
  return first ? first.child(qualified(w, "rPr").c_str()) : pugi::xml_node{};
}

// Turns text into the children of one run: w:tab for a tab, w:br for a break and w:t for what lies
// between. The caller adds any rPr beforehand, because the pieces are appended after whatever the
// run already holds.
void appendDocxPieces(pugi::xml_node run, std::string_view text, const std::string& w) {
  const std::string tName = qualified(w, "t"), tabName = qualified(w, "tab"),
                    brName = qualified(w, "br");
  forEachPiece(text, [&](Piece kind, std::string_view piece) {
    if (kind == Piece::Tab) {
      run.append_child(tabName.c_str());
    } else if (kind == Piece::Break) {
      run.append_child(brName.c_str());
    } else {
      pugi::xml_node t = run.append_child(tName.c_str());
      // Without this attribute a reader may drop spaces at the ends of a w:t, for instance the one
      // before a tab.
      t.append_attribute("xml:space") = "preserve";
      // The piece is a view into a longer text and has no terminator of its own, so it is copied
      // before being passed as a C string.
      t.append_child(pugi::node_pcdata).set_value(std::string(piece).c_str());
    }
  });
}

// Puts one new run in place of the old content. The order is fixed: the formatting is looked up
// and copied while the old runs still exist, and only then are they removed. The whole text takes
// the formatting of one run, so differences between the old runs are not kept.
void replaceDocxParagraph(pugi::xml_node p, std::string_view text, const std::string& w) {
  pugi::xml_node props = firstRunProperties(p, w);
  pugi::xml_node firstContent;
  for (pugi::xml_node c = p.first_child(); c; c = c.next_sibling()) {
    std::string_view local = localName(c, w);
    if (c.type() == pugi::node_element && local != "pPr" && !isDocxMarker(local)) {
      firstContent = c;
      break;
    }
  }
  const std::string rName = qualified(w, "r");
  // Inserting before the first real content keeps the markers' positions meaningful: in
  // bookmarkStart, old run, bookmarkEnd the new run lands between the two marks. With no content
  // at all it goes to the end of the paragraph.
  pugi::xml_node run = firstContent ? p.insert_child_before(rName.c_str(), firstContent)
                                    : p.append_child(rName.c_str());
  // rPr has to be the first child of a run, so it is copied in before the text pieces.
  if (props) run.append_copy(props);
  appendDocxPieces(run, text, w);
  for (pugi::xml_node c = p.first_child(); c;) {
    // The sibling is fetched first because `c` may be gone after the removal.
    pugi::xml_node next = c.next_sibling();
    std::string_view local = localName(c, w);
    bool keep = c == run || local == "pPr" || isDocxMarker(local);
    if (!keep) removeSubtree(p, c);
    c = next;
  }
}

// ---------------------------------------------------------------- OpenDocument text

struct OdtNames {
  // The prefixes as the document itself binds them; they need not be the customary ones.
  std::string office, text, table;
};

bool isOdtMarker(std::string_view local) {
  // Matching by prefix covers the point form and the paired forms together: "bookmark" also
  // accepts bookmark-start and bookmark-end. The scan passes over these elements, and a rewrite
  // keeps those directly under the paragraph.
  return startsWith(local, "bookmark") || startsWith(local, "reference-mark") ||
         startsWith(local, "toc-mark") || startsWith(local, "alphabetical-index-mark") ||
         startsWith(local, "user-index-mark") || startsWith(local, "bibliography-mark") ||
         local == "change" || local == "change-start" || local == "change-end";
}

std::size_t spaceCount(const pugi::xml_node& s, const std::string& textPrefix) {
  // A missing count means one space. Values below 1 are raised to 1 and large ones are cut to
  // kMaxSpaceRun, so c="0" gives 1 and c="20000" gives 10000; the cap keeps a tiny element from
  // producing a huge text.
  long long c = s.attribute(qualified(textPrefix, "c").c_str()).as_llong(1);
  if (c < 1) c = 1;
  return static_cast<std::size_t>(std::min<long long>(c, kMaxSpaceRun));
}

// Text as an OpenDocument reader shows it: runs of white space in character data are
// one space, leading and trailing ones dropped; text:s and text:tab are kept as given.
Scan scanOdtParagraph(const pugi::xml_node& p, const OdtNames& ns) {
  Scan s;
  // Starts true so that leading white space is dropped as if a space had come before it. The state
  // runs across span borders, since collapsing applies to the paragraph as a whole and not to each
  // text node.
  bool afterSpace = true;      // collapsible white space is dropped here
  bool endsCollapsed = false;  // the last character is a collapsed space
  pugi::xml_node n = p.first_child();
  while (n) {
    bool descend = true;
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
      for (const char* c = n.value(); *c; ++c) {
        // For "  a \n b " the two leading spaces vanish, the space after a is kept, the newline
        // and the next space are dropped, and the space after b is taken off at the end, which
        // leaves "a b".
        if (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\r') {
          if (!afterSpace) {
            s.text += ' ';
            afterSpace = endsCollapsed = true;
          }
        } else {
          s.text += *c;
          afterSpace = endsCollapsed = false;
        }
      }
    } else if (n.type() == pugi::node_element) {
      std::string_view local = localName(n, ns.text);
      std::string_view officeLocal = localName(n, ns.office);
      if (local.empty()) {
        // An annotation-end only closes an annotation that has set the flag by itself, so it adds
        // nothing; other foreign elements count as objects.
        if (officeLocal == "annotation") s.note = true;
        else if (officeLocal != "annotation-end") s.object = true;  // frames, shapes, forms
        descend = false;
      } else if (local == "s") {
        s.text.append(spaceCount(n, ns.text), ' ');
        // Spaces from text:s are explicit. They are not removed at the end of the paragraph, and a
        // literal space right after them is still kept.
        afterSpace = endsCollapsed = false;
      } else if (local == "tab") {
        s.text += '\t';
        afterSpace = endsCollapsed = false;
      } else if (local == "line-break") {
        s.manualBreak = true;
      } else if (local == "note") {
        s.note = true;
        descend = false;
      } else if (local == "ruby") {
        s.object = true;
        descend = false;
      } else if (isOdtMarker(local) || local == "soft-page-break") {
        descend = false;
      }
    }
    n = nextNode(n, p, descend);
  }
  // The flag is set only just after a space was appended, so the text cannot be empty here.
  if (endsCollapsed) s.text.pop_back();
  return s;
}

// The styled spans around the first text of a paragraph, outermost first.
std::vector<std::string> firstSpanStyles(const pugi::xml_node& p, const OdtNames& ns) {
  // Finds the first node that shows text and reports the spans it sits in, so that a rewrite can
  // rebuild the same nesting. The result is empty both for text directly under the paragraph and
  // for a paragraph without text.
  const std::string styleName = qualified(ns.text, "style-name");
  pugi::xml_node n = p.first_child();
  while (n) {
    bool descend = true;
    bool found = false;
    if (n.type() == pugi::node_pcdata) {
      // Text made only of white space does not count, as it may collapse to nothing and its span
      // would then give the wrong style.
      for (const char* c = n.value(); *c && !found; ++c)
        found = *c != ' ' && *c != '\t' && *c != '\n' && *c != '\r';
    } else if (n.type() == pugi::node_element) {
      std::string_view local = localName(n, ns.text);
      if (local.empty() || local == "note" || isOdtMarker(local)) descend = false;
      found = local == "s" || local == "tab";
    }
    if (found) {
      std::vector<std::string> chain;
      // Climbing meets the innermost span first, so each is put at the front: text in B inside A
      // gives {A, B}. A span without a style name yields an empty entry, which the rewrite turns
      // into a span without the attribute.
      for (pugi::xml_node a = n.parent(); a && a != p; a = a.parent())
        if (localName(a, ns.text) == "span") chain.insert(chain.begin(), a.attribute(styleName.c_str()).value());
      return chain;
    }
    n = nextNode(n, p, descend);
  }
  return {};
}

// Reads the span styles, builds the new nodes beside the old content and then deletes what is old.
// Reading must come first, since the styles live on nodes that the last loop removes.
void replaceOdtParagraph(pugi::xml_node p, std::string_view text, const OdtNames& ns) {
  std::vector<std::string> chain = firstSpanStyles(p, ns);
  pugi::xml_node firstContent;
  for (pugi::xml_node c = p.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && isOdtMarker(localName(c, ns.text))) continue;
    firstContent = c;
    break;
  }
  // New nodes go where the old content began; markers keep their places.
  std::vector<pugi::xml_node> added;
  // Creates a direct child of the paragraph and records it, so that the clean-up can tell new
  // children from old ones. Repeated calls insert before the same old node, which keeps the new
  // nodes in call order.
  auto insert = [&](pugi::xml_node_type type, const char* name) {
    pugi::xml_node node = firstContent ? p.insert_child_before(type, firstContent) : p.append_child(type);
    if (type == pugi::node_element) node.set_name(name);
    added.push_back(node);
    return node;
  };
  pugi::xml_node target;
  const std::string spanName = qualified(ns.text, "span"), styleName = qualified(ns.text, "style-name");
  for (const std::string& style : chain) {
    // Only the outermost span goes through `insert`; the inner ones hang below it and survive with
    // it.
    pugi::xml_node span = target ? target.append_child(spanName.c_str()) : insert(pugi::node_element, spanName.c_str());
    if (!style.empty()) span.append_attribute(styleName.c_str()) = style.c_str();
    target = span;
  }
  // With a span chain the pieces go inside the innermost span, otherwise directly into the
  // paragraph, where they have to be recorded.
  auto add = [&](pugi::xml_node_type type, const char* name) {
    if (target) {
      pugi::xml_node node = target.append_child(type);
      if (type == pugi::node_element) node.set_name(name);
      return node;
    }
    return insert(type, name);
  };
  const std::string sName = qualified(ns.text, "s"), cName = qualified(ns.text, "c"),
                    tabName = qualified(ns.text, "tab"), brName = qualified(ns.text, "line-break");
  // True where a literal space would be collapsed on reading: at the start of the paragraph and
  // after a tab or break.
  bool atLineStart = true;
  auto addSpaces = [&](std::size_t count) {
    pugi::xml_node s = add(pugi::node_element, sName.c_str());
    // The count is written only above 1, because a text:s without it already stands for one space.
    if (count > 1) s.append_attribute(cName.c_str()) = static_cast<unsigned long long>(count);
  };
  forEachPiece(text, [&](Piece kind, std::string_view piece) {
    if (kind == Piece::Tab) {
      add(pugi::node_element, tabName.c_str());
      atLineStart = true;  // white space after a tab would be collapsed away
      return;
    }
    if (kind == Piece::Break) {
      add(pugi::node_element, brName.c_str());
      atLineStart = true;
      return;
    }
    // A single space between other characters stays literal; any other space (at the
    // start, at the end, or a second in a row) becomes text:s so that nothing collapses.
    std::string plain;
    std::size_t i = 0;
    while (i < piece.size()) {
      if (piece[i] != ' ') {
        plain += piece[i++];
        atLineStart = false;
        continue;
      }
      std::size_t j = i;
      while (j < piece.size() && piece[j] == ' ') ++j;
      std::size_t run = j - i;
      bool atEnd = j == piece.size();
      // For "a  b " the first run has two spaces: one stays literal and one becomes text:s. The
      // final space ends the piece, so it becomes text:s as well. The output is "a ", text:s, "b",
      // text:s, which scans back to the same text.
      if (!atLineStart && !atEnd) {
        plain += ' ';
        --run;
      }
      if (run > 0) {
        // The characters gathered so far must be written before the text:s, or the spaces would
        // move in front of them.
        if (!plain.empty()) add(pugi::node_pcdata, nullptr).set_value(plain.c_str());
        plain.clear();
        addSpaces(run);
      }
      atLineStart = false;
      i = j;
    }
    if (!plain.empty()) add(pugi::node_pcdata, nullptr).set_value(plain.c_str());
  });
  for (pugi::xml_node c = p.first_child(); c;) {
    pugi::xml_node next = c.next_sibling();
    // Old text nodes, spans and other elements go; markers stay, as do the nodes listed in
    // `added`. Handles compare by node identity, so an old span with the same style as a new one
    // is still removed.
    bool keep = (c.type() == pugi::node_element && isOdtMarker(localName(c, ns.text)));
    for (const pugi::xml_node& a : added) keep = keep || a == c;
    if (!keep) removeSubtree(p, c);
    c = next;
  }
}

bool looksLikeCompoundFile(const std::string& b) {
  // The length test comes first so that memcmp does not read past a short buffer.
  return b.size() >= 8 && std::memcmp(b.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) == 0;
}

// An encrypted Office document is a compound file holding an "EncryptedPackage" stream
// (its directory names are UTF-16).
bool holdsEncryptedPackage(const std::string& b) {
  // The length is given explicitly because the name contains zero bytes. Subtracting 1 drops only
  // the literal's own terminator and keeps the zero half of the last letter: 16 letters make 32
  // bytes.
  static const char kName[] = "E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0";
  return std::string_view(b).find(std::string_view(kName, sizeof kName - 1)) != std::string_view::npos;
}

}  // namespace

// `paragraphs` and `nodes` run in parallel: entry i of one describes entry i of the other, so both
// must grow together. The nodes are handles into `xml` and are valid only as long as it is.
// `package` keeps the original bytes, which saving starts from.
struct Document::Impl {
  Format format = Format::Docx;
  std::string name;
  std::string package;
  std::string mainPart;
  pugi::xml_document xml;
  std::vector<Paragraph> paragraphs;
  std::vector<pugi::xml_node> nodes;
  std::string w;
  OdtNames odt;
  bool dirty = false;

  bool loadDocx(const ZipReader& zip, std::string& error);
  bool loadOdt(const ZipReader& zip, std::string& error);
};

namespace {

// The main part named by the package relationships, else the usual name.
std::string docxMainPart(const ZipReader& zip) {
  std::string rels, error;
  pugi::xml_document doc;
  // A failure here is not reported: an absent or unreadable relationships part just leads to the
  // default name, and loadDocx reports the problem if that part cannot be read either.
  if (zip.read("_rels/.rels", rels, error) && parseXml(rels, doc, error)) {
    for (pugi::xml_node r = doc.document_element().first_child(); r; r = r.next_sibling()) {
      std::string_view type = r.attribute("Type").value();
      // Only the 15-character ending is compared, because the transitional and strict forms of the
      // format use different addresses before it.
      if (type.size() >= 15 && type.substr(type.size() - 15) == "/officeDocument") {
        std::string target = r.attribute("Target").value();
        while (!target.empty() && target[0] == '/') target.erase(0, 1);
        // Targets may be written from the package root, while entry names in the zip have no
        // leading slash: "/word/document.xml" becomes "word/document.xml".
        if (!target.empty()) return target;
      }
    }
  }
  return "word/document.xml";
}

}  // namespace

bool Document::Impl::loadDocx(const ZipReader& zip, std::string& error) {
  mainPart = docxMainPart(zip);
  std::string bytes;
  if (!zip.read(mainPart, bytes, error)) return false;
  if (!parseXml(bytes, xml, error)) {
    error = "part \"" + mainPart + "\": " + error;
    return false;
  }
  pugi::xml_node root = xml.document_element();
  w = prefixFor(root, kWordNs, "");
  // An empty prefix can also mean that the namespace is the default one, bound by a plain xmlns.
  // The strict namespace is therefore tried only when the root has no such attribute.
  if (w.empty() && !root.attribute("xmlns")) w = prefixFor(root, kWordStrictNs, "w");
  if (localName(root, w) != "document") {
    error = "part \"" + mainPart + "\" is not a WordprocessingML document";
    return false;
  }
  pugi::xml_node body = root.child(qualified(w, "body").c_str());
  if (!body) {
    error = "part \"" + mainPart + "\" has no body";
    return false;
  }
  pugi::xml_node n = body.first_child();
  while (n) {
    bool descend = true;
    std::string_view local = localName(n, w);
    if (n.type() != pugi::node_element) {
      descend = false;
    } else if (local == "p") {
      bool inTable = false;
      // Looks at every ancestor up to the body, since a paragraph sits several levels below its
      // table and content controls can add more.
      for (pugi::xml_node a = n.parent(); a && a != body; a = a.parent())
        inTable = inTable || localName(a, w) == "tbl";
      Scan s = scanDocxParagraph(n, w);
      // The reason has to be taken before the text is moved out on the next line, because it tests
      // whether the text is empty.
      Ineligible reason = s.reason(inTable);
      paragraphs.push_back({std::move(s.text), reason});
      nodes.push_back(n);
      // Staying out of the paragraph keeps those nested in its text boxes from being listed
      // separately.
      descend = false;
    } else if (local == "sectPr" || local == "tblPr" || local == "tblGrid" || local == "trPr" ||
               local == "tcPr" || local == "sdtPr" || local == "del" || local == "moveFrom" ||
               std::string_view(n.name()).find("Fallback") != std::string_view::npos) {
      // A Fallback repeats the content of the Choice beside it for older readers, so entering it
      // would list the same paragraphs twice. It is matched by a part of the raw name because it
      // belongs to another namespace.
      descend = false;
    }
    n = nextNode(n, body, descend);
  }
  return true;
}

bool Document::Impl::loadOdt(const ZipReader& zip, std::string& error) {
  std::string mime;
  // The entry is optional here, but when present it must match exactly; a spreadsheet, for
  // example, is turned away with its own type in the message, cut to 80 bytes.
  if (zip.has("mimetype")) {
    if (!zip.read("mimetype", mime, error)) return false;
    if (mime != kOdtMime) {
      error = "not an OpenDocument text (its type is \"" + mime.substr(0, 80) + "\")";
      return false;
    }
  }
  std::string manifest;
  // Encryption is looked for before content.xml is read: the encrypted part is not XML, and the
  // user would get a parse error instead of the real reason.
  if (zip.has("META-INF/manifest.xml")) {
    if (!zip.read("META-INF/manifest.xml", manifest, error)) return false;
    pugi::xml_document doc;
    if (!parseXml(manifest, doc, error)) {
      error = "part \"META-INF/manifest.xml\": " + error;
      return false;
    }
    pugi::xml_node root = doc.document_element();
    pugi::xml_node n = root;
    while (n) {
      std::string_view name = n.name();
      if (name.size() >= 15 && name.substr(name.size() - 15) == "encryption-data") {
        error = "the document is password-protected";
        return false;
      }
      n = nextNode(n, root, true);
    }
  }
  mainPart = "content.xml";
  std::string bytes;
  if (!zip.read(mainPart, bytes, error)) return false;
  if (!parseXml(bytes, xml, error)) {
    error = "part \"content.xml\": " + error;
    return false;
  }
  pugi::xml_node root = xml.document_element();
  odt.office = prefixFor(root, kOfficeNs, "office");
  odt.text = prefixFor(root, kTextNs, "text");
  odt.table = prefixFor(root, kTableNs, "table");
  if (localName(root, odt.office) != "document-content") {
    error = "part \"content.xml\" is not OpenDocument content";
    return false;
  }
  pugi::xml_node body = root.child(qualified(odt.office, "body").c_str());
  pugi::xml_node text = body.child(qualified(odt.office, "text").c_str());
  // pugixml returns a null node for a child of a null node, so this one test covers a missing body
  // as well as a missing text element.
  if (!text) {
    error = "part \"content.xml\" holds no text body (not a text document)";
    return false;
  }
  pugi::xml_node n = text.first_child();
  while (n) {
    bool descend = true;
    std::string_view local = localName(n, odt.text);
    if (n.type() != pugi::node_element) {
      descend = false;
    } else if (local == "p" || local == "h") {
      bool inTable = false;
      // Any ancestor in the table namespace counts, be it the table, a row or a cell.
      for (pugi::xml_node a = n.parent(); a && a != text; a = a.parent())
        inTable = inTable || !localName(a, odt.table).empty();
      Scan s = scanOdtParagraph(n, odt);
      Ineligible reason = s.reason(inTable);
      paragraphs.push_back({std::move(s.text), reason});
      nodes.push_back(n);
      descend = false;
    } else if (local.empty() && localName(n, odt.table).empty()) {
      descend = false;  // frames anchored to the page, forms, declarations
    } else if (local == "tracked-changes" || local == "sequence-decls" ||
               local == "variable-decls" || local == "user-field-decls") {
      // tracked-changes stores deleted paragraphs as text:p, which would otherwise be listed as
      // part of the story.
      descend = false;
    }
    n = nextNode(n, text, descend);
  }
  return true;
}

// The special members are defined here because Impl is complete only in this place. A moved-from
// document has no Impl and must be opened or assigned to before its other methods are used.
Document::Document() : impl_(std::make_unique<Impl>()) {}
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

bool Document::open(const std::string& path, Format format, Error& error, const Limits& limits) {
  std::string bytes, why;
  if (!readFileLimited(path, limits.maxFileBytes, bytes, why)) {
    error = {path + ": " + why, kOpenFailedMessage};
    return false;
  }
  return openBytes(std::move(bytes), path, format, error, limits);
}

bool Document::openBytes(std::string bytes, const std::string& name, Format format, Error& error,
                         const Limits& limits) {
  // The previous document is dropped before the new bytes are examined, and `fail` resets again,
  // so a failed open leaves no paragraphs and saveBytes then refuses to write.
  impl_ = std::make_unique<Impl>();
  impl_->format = format;
  impl_->name = name;
  auto fail = [&](const std::string& why) {
    error = {name + ": " + why, kOpenFailedMessage};
    impl_ = std::make_unique<Impl>();
    return false;
  };
  if (format == Format::Doc) return fail("the legacy .doc format is opened through LibreOffice");
  // Checked here as well as in `open`, because callers can pass bytes directly. The shift turns
  // bytes into whole megabytes for the message: 52428800 >> 20 is 50.
  if (bytes.size() > limits.maxFileBytes)
    return fail("larger than " + std::to_string(limits.maxFileBytes >> 20) + " MB");
  if (bytes.empty()) return fail("the file is empty");
  // Tested before the zip signature so that encrypted and old binary files get a message of their
  // own and not just "not a zip package".
  if (looksLikeCompoundFile(bytes)) {
    return fail(holdsEncryptedPackage(bytes)
                    ? "the document is password-protected"
                    : "a legacy binary Office file, not a " +
                          std::string(format == Format::Docx ? ".docx" : ".odt") + " package");
  }
  if (bytes.size() < 4 || bytes.compare(0, 2, "PK") != 0)
    return fail(std::string("not a ") + (format == Format::Docx ? ".docx" : ".odt") +
                " document (not a zip package)");
  impl_->package = std::move(bytes);
  ZipReader zip;
  std::string why;
  if (!zip.open(impl_->package, limits.maxEntries, limits.maxPartBytes, why)) return fail(why);
  bool ok = format == Format::Docx ? impl_->loadDocx(zip, why) : impl_->loadOdt(zip, why);
  if (!ok) return fail(why);
  return true;
}

const std::vector<Paragraph>& Document::paragraphs() const { return impl_->paragraphs; }

void Document::replaceText(std::size_t index, std::string_view utf8) {
  // An index out of range is ignored. Eligibility is not tested, so the caller has to look at the
  // paragraph's reason first: the rewrite deletes objects and notes along with the old text.
  if (index >= impl_->nodes.size()) return;
  std::string clean = sanitizeXmlText(utf8);
  if (impl_->format == Format::Docx) replaceDocxParagraph(impl_->nodes[index], clean, impl_->w);
  else replaceOdtParagraph(impl_->nodes[index], clean, impl_->odt);
  // The paragraph is scanned again so that the record matches the new XML and not the argument. A
  // line break in the new text, for instance, makes the paragraph ManualBreak and is absent from
  // its text.
  Scan s = impl_->format == Format::Docx ? scanDocxParagraph(impl_->nodes[index], impl_->w)
                                         : scanOdtParagraph(impl_->nodes[index], impl_->odt);
  Paragraph& para = impl_->paragraphs[index];
  // A rewrite does not move the paragraph, and InTable outranks the other reasons, so the old
  // reason still tells whether it is in a table.
  bool inTable = para.reason == Ineligible::InTable;
  para.reason = s.reason(inTable);
  para.text = std::move(s.text);
  impl_->dirty = true;
}

bool Document::saveBytes(std::string& bytes, Error& error) const {
  if (impl_->package.empty()) {
    error = {"no document is open", ""};
    return false;
  }
  // Without a replacement the original bytes are returned as they came, with no XML written anew.
  if (!impl_->dirty) {
    bytes = impl_->package;
    return true;
  }
  // Only the main part is supplied as new content; the original package is passed along as the
  // source for the rest. `dirty` stays set, so a later save includes the changes too.
  std::map<std::string, std::string> parts{{impl_->mainPart, serializeXml(impl_->xml)}};
  std::string why;
  if (!rewriteZip(impl_->package, parts, bytes, why)) {
    error = {impl_->name + ": " + why, ""};
    return false;
  }
  return true;
}

bool Document::save(const std::string& path, Error& error) const {
  std::string bytes;
  // The whole package is built in memory first, so a failure there leaves an existing file at
  // `path` untouched.
  if (!saveBytes(bytes, error)) return false;
  std::string why;
  if (!writeFileAtomically(path, bytes, why)) {
    error = {path + ": " + why, ""};
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- new documents

bool buildDocx(const std::vector<std::string>& rows, std::string& out, std::string& error) {
  pugi::xml_document doc;
  pugi::xml_node decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  decl.append_attribute("standalone") = "yes";
  pugi::xml_node root = doc.append_child("w:document");
  root.append_attribute("xmlns:w") = kWordNs;
  pugi::xml_node body = root.append_child("w:body");
  for (const std::string& row : rows) {
    // Each row becomes one paragraph with one run; an empty row still yields its paragraph, so the
    // row count is kept.
    pugi::xml_node run = body.append_child("w:p").append_child("w:r");
    appendDocxPieces(run, sanitizeXmlText(row), "w");
  }
  // The section properties must be the last child of the body, hence after the rows.
  body.append_child("w:sectPr");
  const std::string contentTypes =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
      "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
  const std::string rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
      "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>";
  return buildZip({{"[Content_Types].xml", contentTypes},
                   {"_rels/.rels", rels},
                   {"word/document.xml", serializeXml(doc)}},
                  out, error);
}

bool buildOdt(const std::vector<std::string>& rows, std::string& out, std::string& error) {
  pugi::xml_document doc;
  pugi::xml_node decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  pugi::xml_node root = doc.append_child("office:document-content");
  root.append_attribute("xmlns:office") = kOfficeNs;
  root.append_attribute("xmlns:text") = kTextNs;
  root.append_attribute("xmlns:table") = kTableNs;
  root.append_attribute("office:version") = "1.2";
  pugi::xml_node text = root.append_child("office:body").append_child("office:text");
  const OdtNames ns{"office", "text", "table"};
  // Rewriting a freshly added empty paragraph reuses the space, tab and break rules above. There
  // is no old content or span style, so the nodes are simply appended.
  for (const std::string& row : rows) replaceOdtParagraph(text.append_child("text:p"), sanitizeXmlText(row), ns);
  const std::string manifest =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
      "manifest:version=\"1.2\">"
      "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
      "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
      "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
      "</manifest:manifest>";
  // The OpenDocument package format wants mimetype as the first entry, so that the type can be
  // read at the start of the file; keep this order.
  return buildZip({{"mimetype", kOdtMime},
                   {"META-INF/manifest.xml", manifest},
                   {"content.xml", serializeXml(doc)}},
                  out, error);
}

}  // namespace pramek::document
