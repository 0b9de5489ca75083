// Small documents made by the tests: Korean paragraphs with bold and plain runs, a
// table, an image, a manual line break, an empty paragraph, a footnote, a header.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "document/zip_package.h"

namespace pramek::document::testing {

using Entries = std::vector<std::pair<std::string, std::string>>;

// The explicit length is needed because the bytes contain NULs: a std::string built from the
// pointer alone would end at the first one, after 8 bytes. The four literals join into 22 + 22 +
// 22 + 4 = 70 bytes, so the number must change with the data. Both packages store this same image.
inline const std::string kPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00"
    "\x00\x01\x08\x06\x00\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\xda\x63"
    "\x64\x60\xf8\x5f\x0f\x00\x02\x87\x01\x80\xeb\x47\xba\x92\x00\x00\x00\x00\x49\x45\x4e\x44"
    "\xae\x42\x60\x82",
    70);

// The WordprocessingML main namespace, used for the styles, footnotes and header parts.
// docxDocument spells the same URI out inside its raw string, so the two must stay equal, or the
// w: elements of the parts would belong to different namespaces.
inline const char* const kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// Gives seven blocks that are not a document by themselves: the prefixes w, wp, a, pic and r are
// declared only by the root element that docxDocument adds. Three references lead out of the
// fragment and must match docxEntries: the style Heading1, the image relationship rId3 and the
// footnote id 1.
inline std::string docxBody() {
  // The first paragraph cuts one sentence into a bold and a plain run. The second run starts with
  // a blank, and xml:space="preserve" keeps it, so the joined text is "아버지가 방에 들어가신다." and not two
  // words run together. The line feeds between blocks lie outside any w:t and are not text.
  return R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/><w:jc w:val="center"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t>아버지가</w:t></w:r><w:r><w:t xml:space="preserve"> 방에 들어가신다.</w:t></w:r></w:p>
<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tblGrid><w:gridCol w:w="4000"/></w:tblGrid><w:tr><w:tc><w:tcPr><w:tcW w:w="4000" w:type="dxa"/></w:tcPr><w:p><w:r><w:t>표 안의 문장</w:t></w:r></w:p></w:tc></w:tr></w:tbl>
<w:p><w:r><w:t>그림 옆 글</w:t></w:r><w:r><w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0"><wp:extent cx="95250" cy="95250"/><wp:docPr id="1" name="그림 1"/><a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic><pic:nvPicPr><pic:cNvPr id="1" name="image1.png"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed="rId3"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="95250" cy="95250"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>
<w:p><w:r><w:t>첫 줄</w:t><w:br/><w:t>둘째 줄</w:t></w:r></w:p>
<w:p/>
<w:p><w:r><w:t>각주가 달린 문장</w:t></w:r><w:r><w:rPr><w:vertAlign w:val="superscript"/></w:rPr><w:footnoteReference w:id="1"/></w:r></w:p>
<w:p><w:pPr><w:jc w:val="right"/></w:pPr><w:r><w:rPr><w:i/></w:rPr><w:t>나는 학교에</w:t></w:r><w:r><w:tab/><w:t>간다.</w:t></w:r><w:bookmarkStart w:id="0" w:name="끝"/><w:bookmarkEnd w:id="0"/></w:p>
)";
}

// Puts the body in front of a closing w:sectPr, which must be the last child of w:body. The
// section names its header by rId4, which docxEntries maps to header1.xml. The body goes in
// unescaped, so a caller has to pass well-formed XML, with characters such as & already written as
// entities.
inline std::string docxDocument(const std::string& body) {
  // The XML declaration follows the opening of the raw string directly, since not even a line feed
  // may come before it.
  return std::string(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><w:body>
)") + body +
         R"(<w:sectPr><w:headerReference w:type="default" r:id="rId4"/><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr></w:body></w:document>)";
}

inline Entries docxEntries(const std::string& documentXml) {
  // A std::string copy, because a literal plus the bare pointer kW would be an addition of two
  // pointers, which does not compile.
  const std::string w = kW;
  // In the footnotes part the ids -1 and 0 hold the separator marks, and id 1 is the real note
  // that docxBody refers to. A reader that took all three as notes would find two without text.
  return {
      {"[Content_Types].xml",
       R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Default Extension="png" ContentType="image/png"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/><Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/><Override PartName="/word/footnotes.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml"/><Override PartName="/word/header1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"/></Types>)"},
      {"_rels/.rels",
       R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)"},
      {"word/_rels/document.xml.rels",
       R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes" Target="footnotes.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/image1.png"/><Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" Target="header1.xml"/></Relationships>)"},
      {"word/document.xml", documentXml},
      {"word/styles.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:styles xmlns:w=\"" + w +
           R"("><w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style><w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/><w:rPr><w:sz w:val="32"/></w:rPr></w:style></w:styles>)"},
      {"word/footnotes.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:footnotes xmlns:w=\"" + w +
           R"("><w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote><w:footnote w:type="continuationSeparator" w:id="0"><w:p><w:r><w:continuationSeparator/></w:r></w:p></w:footnote><w:footnote w:id="1"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t xml:space="preserve"> 각주 내용</w:t></w:r></w:p></w:footnote></w:footnotes>)"},
      {"word/header1.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:hdr xmlns:w=\"" + w +
           R"("><w:p><w:r><w:t>머리글 문장</w:t></w:r></w:p></w:hdr>)"},
      {"word/media/image1.png", kPng},
  };
}

// Wraps block elements in the root, the automatic styles and office:text. The text is inserted
// unescaped and may use only the prefixes declared here.
inline std::string odtContent(const std::string& text) {
  // ODF puts formatting in named styles and not on the run itself: T1 means bold and P1 means
  // centred. odtText refers to both, so a renamed style would silently lose its formatting there.
  return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.2"><office:automatic-styles><style:style style:name="T1" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style><style:style style:name="P1" style:family="paragraph"><style:paragraph-properties fo:text-align="center"/></style:style></office:automatic-styles><office:body><office:text>
)") + text + "</office:text></office:body></office:document-content>";
}

// The ODF counterpart of docxBody, with the same sentences in the same seven blocks, though the
// formatting of the last paragraph differs. The footnote body sits inside the paragraph at the
// point of its reference, so a reader has to keep "각주 내용" apart from the sentence around it.
inline std::string odtText() {
  // The three blanks in "나는   학교에" count as one, because ODF collapses runs of white space in
  // text; the sentence therefore reads as in the docx. The image path has to equal the name of the
  // entry in odtEntries.
  return R"(<text:h text:style-name="P1" text:outline-level="1"><text:span text:style-name="T1">아버지가</text:span> 방에 들어가신다.</text:h>
<table:table table:name="표1"><table:table-column/><table:table-row><table:table-cell office:value-type="string"><text:p>표 안의 문장</text:p></table:table-cell></table:table-row></table:table>
<text:p>그림 옆 글 <draw:frame draw:name="그림1" text:anchor-type="as-char" svg:width="0.1cm" svg:height="0.1cm"><draw:image xlink:href="Pictures/image1.png" xlink:type="simple" xlink:show="embed" xlink:actuate="onLoad"/></draw:frame></text:p>
<text:p>첫 줄<text:line-break/>둘째 줄</text:p>
<text:p/>
<text:p>각주가 달린 문장<text:note text:id="ftn1" text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p>각주 내용</text:p></text:note-body></text:note></text:p>
<text:p text:style-name="P1"><text:span text:style-name="T1">나는   학교에</text:span><text:tab/>간다.<text:bookmark text:name="끝"/></text:p>
)";
}

// The mimetype argument replaces only the content of the mimetype entry; the media type of the
// root in the manifest stays that of a text document. The string manifestExtra lands inside the
// file-entry element of content.xml, so it must be child XML of that entry, for example a
// manifest:encryption-data element.
inline Entries odtEntries(const std::string& contentXml,
                          const std::string& mimetype = "application/vnd.oasis.opendocument.text",
                          const std::string& manifestExtra = "") {
  // ODF wants mimetype as the first entry of the package, so its place in this list matters. The
  // header text is reached through the master page in styles.xml and does not occur in
  // content.xml.
  return {
      {"mimetype", mimetype},
      {"META-INF/manifest.xml",
       R"(<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2"><manifest:file-entry manifest:full-path="/" manifest:version="1.2" manifest:media-type="application/vnd.oasis.opendocument.text"/><manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml">)" +
           manifestExtra +
           R"(</manifest:file-entry><manifest:file-entry manifest:full-path="styles.xml" manifest:media-type="text/xml"/><manifest:file-entry manifest:full-path="Pictures/image1.png" manifest:media-type="image/png"/></manifest:manifest>)"},
      {"content.xml", contentXml},
      {"styles.xml",
       R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document-styles xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2"><office:automatic-styles><style:page-layout style:name="pm1"/></office:automatic-styles><office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1"><style:header><text:p>머리글 문장</text:p></style:header></style:master-page></office:master-styles></office:document-styles>)"},
      {"Pictures/image1.png", kPng},
  };
}

// Packs the entries in the order given. A failure is not thrown: the caller gets the text "zip
// failed: " with the reason in place of an archive, so the cause shows when a test prints the
// bytes.
inline std::string zipOf(const Entries& entries) {
  std::string out, error;
  if (!buildZip(entries, out, error)) return "zip failed: " + error;
  return out;
}

// Runs the layers from the inside out: body, main document, package parts, archive. A test that
// needs a variant calls the same chain with one layer replaced.
inline std::string docxFixture() { return zipOf(docxEntries(docxDocument(docxBody()))); }
// The same chain for ODF, using the default mimetype and manifest arguments of odtEntries.
inline std::string odtFixture() { return zipOf(odtEntries(odtContent(odtText()))); }

}  // namespace pramek::document::testing
