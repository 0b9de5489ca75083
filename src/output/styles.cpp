/*
 * Builds the text of a request from its tagged sentences and writes finished results to a file.
 * The append functions for text are called once per sentence on one result string and share an
 * OutputCursor, so sentences must come in request order. The detail functions fill the extras with
 * status labels and a scored candidate listing. The two result writers then frame a result
 * according to file_out_origin. writeResult also reads the listing back to pick out guessed
 * eojeol, so its layout and that reader must change together.
 */
#include "output/styles.h"

#include <cstdarg>
#include <cstring>

#include "core/config.h"
#include "output/annotation.h"
#include "output/korean_text.h"
#include "text/codepage.h"

namespace pramek {
namespace {

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list again;
  // The measuring call uses up args, so the writing call needs a copy taken before it.
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, fmt, args);
  va_end(args);
  std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  // The terminator lands on the string's own closing NUL, which is why size() + 1 is allowed here.
  if (n > 0) std::vsnprintf(out.data(), out.size() + 1, fmt, again);
  va_end(again);
  return out;
}

// Widens byte by byte, so s must be plain ASCII; CP949 text goes through outputWide instead.
std::u16string ascii(const char* s) { return std::u16string(s, s + std::strlen(s)); }

// Separator k of the request, or nothing when the driver collected none.
std::string* separatorAt(OutputCursor& cursor, std::size_t k) {
  // The result points into the request's own list, which lets appendSentenceEnd empty an entry in
  // place.
  if (!cursor.separators || k >= cursor.separators->size()) return nullptr;
  return &(*cursor.separators)[k];
}

// The joiner before eojeol i of a sentence (native, dependency and Hanja text styles).
template <class Out, class Conv>
void appendJoiner(const Config& cfg, OutputCursor& cursor, std::size_t i, Out& out, Conv conv) {
  // With separators kept, an entry also goes before the first eojeol, and the index moves on even
  // where no entry exists. Otherwise one blank stands between eojeol and none before the first.
  if (cfg.preserve_spliter == 1) {
    if (std::string* s = separatorAt(cursor, cursor.separatorIndex)) out += conv(*s);
    ++cursor.separatorIndex;
  } else if (i > 0) {
    out += conv(std::string(" "));
  }
}

// The index is left where it is: the next sentence's first joiner reads the same entry, finds it
// emptied and steps past it. For sentences of 2 and 1 eojeol, entries 0 and 1 go before the first
// two eojeol, entry 2 is written and cleared here, the next joiner adds nothing and moves the
// index to 3, and entry 3 ends the second sentence.
template <class Out, class Conv>
void appendSentenceEnd(const Config& cfg, OutputCursor& cursor, bool last, Out& out, Conv conv) {
  if (cfg.preserve_spliter == 1) {
    if (std::string* s = separatorAt(cursor, cursor.separatorIndex)) {
      out += conv(*s);
      s->clear();
    }
  } else if (!last) {
    out += conv(std::string(" "));
  }
}

// Morpheme texts of a chosen candidate joined by `glue`; `plain` drops sense numbers.
std::string joinedMorphemes(Candidate& c, const char* glue, bool plain) {
  // The morpheme list is needed only between parse and release; the texts are copied into out
  // before it goes.
  parseMorphemes(c);
  std::string out;
  bool first = true;
  for (const Morpheme& m : *c.morphemes) {
    if (!first) out += glue;
    first = false;
    out += plain ? plainText(m) : m.text;
  }
  releaseMorphemes(c);
  return out;
}

// An index past the sentence or a null record gives an empty surface; the static string keeps the
// returned reference valid.
const std::string& surfaceOf(const Sentence& s, std::size_t i) {
  static const std::string empty;
  return i < s.size() && s[i] ? s[i]->surface : empty;
}

std::string linkLabelAt(const std::vector<std::string>& labels, std::size_t i) {
  return i < labels.size() ? labels[i] : std::string();
}

// Only one of text and wide is filled: text with an analysis or a byte-string Hanja text, wide
// with a UTF-16 Hanja text.
struct ListEntry {
  std::string text;
  std::u16string wide;
  double score;
};

// With Hanja output each candidate contributes its Hanja text; equal texts are merged
// into their first appearance with the greatest score.
template <class Text, class Field>
void mergeEntry(std::vector<ListEntry>& list, Text text, double score, Field field) {
  for (ListEntry& e : list) {
    if (e.*field == text) {
      // A raised score does not move the entry: A 0.5, B 0.3, A 0.6 ends as A 0.6, B 0.3.
      if (score > e.score) e.score = score;
      return;
    }
  }
  ListEntry e{{}, {}, score};
  e.*field = std::move(text);
  list.push_back(std::move(e));
}

// Splits each unit low byte first whatever the host's byte order: U+AC00 goes out as 00 AC.
void writeUnits(std::FILE* out, const std::u16string& s) {
  std::string bytes;
  bytes.reserve(s.size() * 2);
  for (char16_t c : s) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  std::fwrite(bytes.data(), 1, bytes.size(), out);
}

void writeBytes(std::FILE* out, std::string_view s) { std::fwrite(s.data(), 1, s.size(), out); }

// A text without LF is all first line and gives an empty string.
template <class Str>
Str withoutFirstLine(const Str& s) {
  std::size_t lf = s.find('\n');
  return lf == Str::npos ? Str() : s.substr(lf + 1);
}

// Runs of blanks count as one, so no token is empty. Working on bytes does not cut a CP949
// character, since trail bytes start at 0x41.
std::vector<std::string> blankTokens(std::string_view s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (i < s.size()) {
    while (i < s.size() && blank(s[i])) ++i;
    std::size_t start = i;
    while (i < s.size() && !blank(s[i])) ++i;
    if (i > start) out.emplace_back(s.substr(start, i - start));
  }
  return out;
}

}  // namespace

std::u16string outputWide(std::string_view text) {
  // Character by character: a bridged character (an escape triple) gives back its unit and
  // only a byte that is not CP949 is sign-extended, so one such character on a line no
  // longer turns the line's Hangul into half-width forms.
  return cp949ToUtf16(text);
}

void appendSentenceText(const OutputDictFiles& files, const Sentence& sentence,
                        TaggedSentence& tagged, OutputCursor& cursor, bool last,
                        std::string& out) {
  const Config& cfg = files.context.cfg();
  const std::size_t n = tagged.size();
  // Hands back a reference to its argument. The joiners pass a temporary " ", so the result must
  // be used within the same expression and not kept.
  auto same = [](const std::string& s) -> const std::string& { return s; };
  const bool firstSentence = cursor.sentencesWritten == 0;

  // Hanja text takes precedence over FILE_OUT_STYLE.
  if (cfg.hangul_to_hanja == 1 || cfg.hangul_to_hanja == 2) {
    for (std::size_t i = 0; i < n; ++i) {
      appendJoiner(cfg, cursor, i, out, same);
      out += hanjaText(files, tagged[i], surfaceOf(sentence, i));
    }
    appendSentenceEnd(cfg, cursor, last, out, same);
  } else {
    switch (cfg.FILE_OUT_STYLE) {
      // Styles 0 and 4 give the same text here; writeResult sets them apart by adding dependency
      // lines for 4.
      case 0:
      case 4:
        for (std::size_t i = 0; i < n; ++i) {
          appendJoiner(cfg, cursor, i, out, same);
          out += tagged[i].analysis;
        }
        appendSentenceEnd(cfg, cursor, last, out, same);
        break;
      // Style 1 drops the sense numbers and style 2 keeps them. After the ";; " line of surfaces,
      // an eojeol of two morphemes reads: surface, CRLF, tab, [a/NNG b/JX], CRLF. An empty line
      // closes the sentence.
      case 1:
      case 2: {
        const bool plain = cfg.FILE_OUT_STYLE == 1;
        out += ";; ";
        for (std::size_t i = 0; i < n; ++i) out += surfaceOf(sentence, i) + " ";
        out += "\r\n";
        for (std::size_t i = 0; i < n; ++i) {
          out += surfaceOf(sentence, i);
          out += "\r\n\t[";
          out += joinedMorphemes(tagged[i], " ", plain);
          out += "]\r\n";
        }
        out += "\r\n";
        break;
      }
      // The result opens with a line of plain analyses, which the file writers cut off again
      // through withoutFirstLine.
      case 3:
        for (std::size_t i = 0; i < n; ++i) {
          if (i > 0) out += " ";
          out += tagged[i].analysis;
        }
        out += "\r\n";
        if (!firstSentence) out += "\r\n\r\n";
        for (std::size_t i = 0; i < n; ++i) {
          if (i > 0) out += "\r\n";
          out += surfaceOf(sentence, i) + "\t" + joinedMorphemes(tagged[i], " + ", false);
        }
        if (!last) out += " ";
        break;
      case 5:
        if (!firstSentence) out += "\n\n";
        for (std::size_t i = 0; i < n; ++i) {
          if (i > 0) out += "\n";
          out += surfaceOf(sentence, i) + "\t" + joinedMorphemes(tagged[i], " + ", true);
        }
        if (!last) out += " ";
        break;
      // The blank is decided by the whole result, so it also parts sentences. A full stop tagged
      // SF joins the lemma before it: a, b and ./SF give "a b.".
      case 6:
        for (Candidate& c : tagged) {
          parseMorphemes(c);
          for (const Morpheme& m : *c.morphemes) {
            if (!out.empty() && m.text != "./SF") out += " ";
            out += lemmaWithoutSense(m);
          }
          releaseMorphemes(c);
        }
        break;
      default:
        break;
    }
  }
  ++cursor.sentencesWritten;
}

void appendSentenceWide(const OutputDictFiles& files, const Sentence& sentence,
                        TaggedSentence& tagged, OutputCursor& cursor, bool last,
                        std::u16string& out) {
  const Config& cfg = files.context.cfg();
  auto wide = [](const std::string& s) { return outputWide(s); };
  const bool hanja = cfg.hangul_to_hanja == 1 || cfg.hangul_to_hanja == 2;
  for (std::size_t i = 0; i < tagged.size(); ++i) {
    appendJoiner(cfg, cursor, i, out, wide);
    out += hanja ? hanjaTextWide(files, tagged[i], surfaceOf(sentence, i))
                 : outputWide(tagged[i].analysis);
  }
  appendSentenceEnd(cfg, cursor, last, out, wide);
  ++cursor.sentencesWritten;
}

// The closing blank is part of the label: "Guess" with a symbol gives " Guess_sy ", and an eojeol
// with neither gives a single blank.
std::string statusLabelText(const EojeolRecord& eojeol) {
  std::string out;
  const char* label = statusLabel(eojeol.status);
  if (label && *label) {
    out += " ";
    out += label;
  }
  out += eojeol.hasSymbol ? "_sy " : " ";
  return out;
}

void appendSentenceDetail(const OutputDictFiles& files, const Sentence& sentence,
                          AnalysisExtras& extras) {
  const Config& cfg = files.context.cfg();
  const bool hanja = cfg.hangul_to_hanja == 1 || cfg.hangul_to_hanja == 2;
  const bool cate = cfg.CATE == 1 || cfg.CATE == 2;
  for (std::size_t i = 0; i < sentence.size(); ++i) {
    EojeolRecord& rec = *sentence[i];
    std::string label = statusLabelText(rec);
    extras.statusLabels.push_back(label);
    // This line starts with the surface, while candidate lines start with four blanks; writeResult
    // tells the two apart by that first character.
    extras.detail += rec.surface + label + linkLabelAt(extras.linkLabels, i) + "\r\n";

    std::vector<ListEntry> list;
    // Merging applies to Hanja texts only, where different analyses can yield the same surface;
    // without Hanja each candidate keeps its own entry.
    for (Candidate& c : rec.candidates) {
      if (hanja)
        mergeEntry(list, hanjaText(files, c, rec.surface), c.score, &ListEntry::text);
      else
        list.push_back({c.analysis, {}, c.score});
    }
    int m = 1;
    for (const ListEntry& e : list) {
      // Numbers the listed entries, not the candidates, so merged texts leave no gap.
      extras.detail += format("    [%3d] ", m++);
      extras.detail += cate ? annotate(files, e.text) : e.text;
      extras.detail += " ";
      extras.detail += format("--- %.8f \r\n", e.score);
    }
    extras.detail += "\r\n";
  }
}

void appendSentenceDetailWide(const OutputDictFiles& files, const Sentence& sentence,
                              AnalysisExtrasWide& extras) {
  const Config& cfg = files.context.cfg();
  const bool hanja = cfg.hangul_to_hanja == 1 || cfg.hangul_to_hanja == 2;
  for (std::size_t i = 0; i < sentence.size(); ++i) {
    EojeolRecord& rec = *sentence[i];
    std::u16string label = outputWide(statusLabelText(rec));
    extras.statusLabels.push_back(label);
    extras.detail += outputWide(rec.surface) + label +
                     outputWide(linkLabelAt(extras.linkLabels, i)) + u"\r\n";

    std::vector<ListEntry> list;
    // Without Hanja the analysis stays in bytes, because annotateWide takes the byte form and
    // converts it itself.
    for (Candidate& c : rec.candidates) {
      if (hanja)
        mergeEntry(list, hanjaTextWide(files, c, rec.surface), c.score, &ListEntry::wide);
      else
        list.push_back({c.analysis, {}, c.score});
    }
    int m = 1;
    for (const ListEntry& e : list) {
      extras.detail += ascii(format("    [%3d] ", m++).c_str());
      // A Hanja text is a surface, not an analysis, and gets no labels.
      extras.detail += hanja ? e.wide : annotateWide(files, e.text);
      extras.detail += u" ";
      extras.detail += ascii(format("--- %.8f \r\n", e.score).c_str());
    }
    extras.detail += u"\r\n";
  }
}

void writeResult(std::FILE* out, const std::string& inputLine, const std::string& result,
                 AnalysisExtras* extras, const DependencyPrinter& dependencies,
                 const Config* options) {
  const Config& cfg = options ? *options : StageContext{}.cfg();
  // An empty result still takes up a line when preserve_newLine is 1, which keeps output lines in
  // step with empty input lines; otherwise nothing is written.
  if (result.empty()) {
    if (cfg.preserve_newLine == 1) writeBytes(out, "\n");
    return;
  }
  switch (cfg.file_out_origin) {
    case 0:
      if (cfg.FILE_OUT_STYLE == 4 && cfg.hangul_to_hanja == 0) {
        writeBytes(out, result);
        writeBytes(out, "\n");
        if (dependencies) {
          // Only the first line is parsed for dependencies. Each token becomes a candidate with
          // score 0.0 whose analysis is the token, moved out of the temporary vector.
          std::string firstLine = result.substr(0, result.find('\n'));
          TaggedSentence tagged;
          for (std::string& token : blankTokens(firstLine)) tagged.emplace_back(std::move(token), 0.0);
          std::vector<DependencyLine> lines;
          dependencies(tagged, inputLine, lines);
          for (std::size_t i = 0; i < lines.size(); ++i) {
            const int number = static_cast<int>(i) + 1;
            // An eojeol that is its own head is printed without a head number: number 3 with head
            // 3 gives " 3 " before the tab, number 1 with head 3 gives " 1  3".
            if (lines[i].head == number)
              writeBytes(out, format("%2d \t%s\n", number, lines[i].text.c_str()));
            else
              writeBytes(out, format("%2d %2d\t%s\n", number, lines[i].head, lines[i].text.c_str()));
          }
        }
        writeBytes(out, "\n");
      } else {
        writeBytes(out, cfg.FILE_OUT_STYLE == 3 ? withoutFirstLine(result) : result);
        writeBytes(out, "\n");
        // Results are set apart by an empty line only when empty input lines are not being kept,
        // so the two cannot be confused.
        if (cfg.preserve_newLine == 0) writeBytes(out, "\n");
      }
      break;
    case 1:
      writeBytes(out, inputLine);
      writeBytes(out, result);
      writeBytes(out, "\n\n");
      break;
    case 2: {
      std::string guessed;
      if (extras) {
        // Pairs the listing with the result: each eojeol line of the listing takes the next token,
        // so the result must hold one blank-free token per eojeol, in the same order. If the
        // second eojeol line contains "Guess", the second token joins the guessed list.
        std::vector<std::string> tokens = blankTokens(result);
        std::size_t next = 0;
        std::string_view detail = extras->detail;
        std::size_t pos = 0;
        while (pos < detail.size()) {
          std::size_t lf = detail.find('\n', pos);
          std::size_t end = lf == std::string_view::npos ? detail.size() : lf;
          std::string_view line = detail.substr(pos, end - pos);
          pos = lf == std::string_view::npos ? detail.size() : lf + 1;
          // Passes over candidate lines and the empty line after each eojeol; neither may use up a
          // token.
          if (line.empty() || line == "\r" || line[0] == ' ') continue;
          if (next >= tokens.size()) continue;
          const std::string& token = tokens[next++];
          if (line.find("Guess") != std::string_view::npos) guessed += token + " ";
        }
        // The listing is consumed here, so a later call with the same extras does not pair its
        // tokens with these lines.
        extras->detail.clear();
      }
      writeBytes(out, inputLine);
      writeBytes(out, result);
      writeBytes(out, "\n");
      writeBytes(out, guessed);
      writeBytes(out, "\n");
      break;
    }
    default:
      break;
  }
}

void writeResultWide(std::FILE* out, const std::string& inputLine, const std::u16string& result,
                     AnalysisExtrasWide* /*extras*/, const Config* options) {
  const Config& cfg = options ? *options : StageContext{}.cfg();
  if (result.empty()) {
    if (cfg.preserve_newLine == 1) writeUnits(out, u"\n");
    return;
  }
  if (cfg.file_out_origin == 0) {
    writeUnits(out, cfg.FILE_OUT_STYLE == 3 ? withoutFirstLine(result) : result);
    writeUnits(out, u"\n");
  } else if (cfg.file_out_origin == 1) {
    writeUnits(out, outputWide(inputLine));
    writeUnits(out, result);
    writeUnits(out, u"\n");
  }
  // The closing empty line depends on preserve_newLine alone and applies whatever file_out_origin
  // is, whereas writeResult ends file_out_origin 1 with two LFs in either case.
  if (cfg.preserve_newLine == 0) writeUnits(out, u"\n");
}

}  // namespace pramek
