/*
 * Turns the bytes of an XML part into a pugixml tree and back, and prepares text and names for use
 * in that tree. Parsing keeps what a later save has to reproduce, and serialising adds no layout
 * of its own, so a part can be read, changed and written with the rest of its content kept. The
 * functions share no state.
 */
#include "document/xml_text.h"

#include <cstring>

namespace pramek::document {

bool parseXml(const std::string& bytes, pugi::xml_document& doc, std::string& error) {
  // parse_doctype has to be on: without it pugixml skips the declaration silently and the loop
  // below would find nothing to refuse. parse_ws_pcdata keeps elements whose text is a single
  // space.
  const unsigned flags = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments |
                         pugi::parse_pi | pugi::parse_ws_pcdata | pugi::parse_doctype;
  pugi::xml_parse_result r = doc.load_buffer(bytes.data(), bytes.size(), flags, pugi::encoding_auto);
  if (!r) {
    error = std::string("malformed XML (") + r.description() + " at byte " +
            std::to_string(r.offset) + ")";
    return false;
  }
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_doctype) {
      error = "XML with a document type declaration is not accepted";
      return false;
    }
  }
  if (!doc.document_element()) {
    error = "XML without a root element";
    return false;
  }
  return true;
}

namespace {
struct StringWriter : pugi::xml_writer {
  std::string out;
  void write(const void* data, std::size_t size) override {
    out.append(static_cast<const char*>(data), size);
  }
};
}  // namespace

std::string serializeXml(pugi::xml_document& doc) {
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_declaration) {
      // A declaration without an encoding is left alone, as XML then defaults to UTF-8.
      if (pugi::xml_attribute enc = n.attribute("encoding")) enc.set_value("UTF-8");
    }
  }
  StringWriter w;
  // format_no_declaration stops pugixml from adding a declaration of its own; one already in the
  // tree is still written. format_raw adds no indentation, which could turn into document text.
  doc.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return std::move(w.out);
}

std::string prefixFor(const pugi::xml_node& root, const char* uri, const char* fallback) {
  for (pugi::xml_attribute a = root.first_attribute(); a; a = a.next_attribute()) {
    if (std::strcmp(a.value(), uri) != 0) continue;
    std::string_view name = a.name();
    if (name == "xmlns") return "";
    if (name.size() > 6 && name.compare(0, 6, "xmlns:") == 0) return std::string(name.substr(6));
  }
  return fallback;
}

std::string sanitizeXmlText(std::string_view s) {
  static const char kReplacement[] = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    // 0xC0 and 0xC1 could only begin overlong forms and 0x80 to 0xBF are continuation bytes, so
    // these get length 0 and count as bad.
    std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (c > 0xF4) len = 0;
    bool ok = len != 0 && i + len <= s.size();
    char32_t cp = 0;
    if (ok) {
      cp = len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
      for (std::size_t k = 1; k < len && ok; ++k) {
        unsigned char t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xC0) != 0x80) ok = false;
        cp = (cp << 6) | (t & 0x3F);
      }
      if (ok) {
        bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
        bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
        if (overlong || surrogate || cp > 0x10FFFF) ok = false;
      }
    }
    if (!ok) {
      out += kReplacement;
      // One byte is skipped, not `len`, so that a good character after a broken start is kept.
      // "\xE2\x82" at the end of the text gives two replacements.
      ++i;
      continue;
    }
    if (cp != 0xFFFE && cp != 0xFFFF) out.append(s.substr(i, len));
    i += len;
  }
  return out;
}

}  // namespace pramek::document
