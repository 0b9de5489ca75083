// The attachment chain. Rules run in a fixed order and a later rule overwrites an
// earlier one's link unless a rule ends the chain for the eojeol.
#include <string_view>

#include "parser/rules.h"

namespace pramek::dep {

namespace {

bool isOneOf(std::string_view s, std::initializer_list<std::string_view> options) {
  for (std::string_view o : options) {
    if (s == o) return true;
  }
  return false;
}

bool hasS(std::string_view tag) { return tag.find('S') != std::string_view::npos; }

}  // namespace

void ParseState::attachInRange(int32_t start, int32_t end) {
  for (int32_t i = start; i <= end - 2; ++i) {
    if (head(i) < 0) runChainOnce(i, end, false);
  }
  const int32_t before = end - 1;
  if (before >= 0 && head(before) == kHeadUnattached) rangeDefault(before, end);
}

void ParseState::attachRemaining(int32_t end) {
  for (int32_t i = 0; i <= end - 2; ++i) {
    if (head(i) < 0) runChainOnce(i, end, true);
  }
  const int32_t before = end - 1;
  if (before >= 0 && head(before) == kHeadUnattached) set(before, end, 17);
}

void ParseState::rangeDefault(int32_t i, int32_t end) {
  const std::string& clause = A(end);
  const std::string& own = A(i);
  const bool clauseHasVerb =
      contains(clause, "VV") || contains(clause, "VX") || contains(clause, "VA");
  const bool hasParticle = contains(own, "JK") || contains(own, "JC") || contains(own, "JX");
  if (!(clauseHasVerb && hasParticle)) {
    set(i, end, 1);
    return;
  }
  // A particle eojeol joins the clause only when one of its verbs lists the word.
  const Morpheme* argument = last(i);
  if (!argument) return;
  for (const Morpheme& m : morphemes(end)) {
    if (!isVerbTag(m.tag)) continue;
    if (parser.lemmaInPattern(m.text, argument->lemma)) set(i, end, 1);
  }
}

void ParseState::runChainOnce(int32_t i, int32_t end, bool remaining) {
  NoOpRun& memo = noOpRuns[i];
  if (parser.reuseNoOpRuns && memo.valid && memo.end == end && memo.remaining == remaining &&
      memo.head == head(i) && memo.morphVersion == morphVersion) {
    return;
  }
  const int32_t before = head(i);
  chainIndex = i;
  chainTouched = false;
  runChain(i, end, remaining);
  chainIndex = -1;
  // Rules 2 and 11 look at other eojeol's heads; their runs are never reused.
  const bool readsOtherHeads = (size(i) == 1 && tagAt(i, 0) == "MAG") || lastTag(i) == "EC";
  memo = NoOpRun{end, before, morphVersion, remaining, !chainTouched && !readsOtherHeads};
}

void ParseState::runChain(int32_t i, int32_t end, bool remaining) {
  const std::size_t mSize = size(i);
  const std::string_view lastT = lastTag(i);
  const std::string_view n0Tag = tagAt(i + 1, 0);
  const std::string_view n0Text = textAt(i + 1, 0);

  // 1. Lone symbol.
  if (mSize == 1 && hasS(tagAt(i, 0)) && tagAt(i, 0) != "SS") set(i, i + 1, 2);

  // 2. Lone general adverb: to the next real predicate (VX does not count).
  if (mSize == 1 && tagAt(i, 0) == "MAG" && head(i) == kHeadUnattached) {
    if (n0Tag != "MAG") {
      for (int32_t p = i + 1; p < n; ++p) {
        const std::string& a = A(p);
        if (contains(a, "VV") || contains(a, "VA") || contains(a, "XSA") || contains(a, "XSV") ||
            contains(a, "VCP") || contains(a, "VCN")) {
          const int32_t c = parser.crossingHead(i, p);
          if (c == -1) {
            set(i, p, 3);
          } else {
            set(i, c, 22);
          }
          break;
        }
      }
    } else {
      set(i, i + 1, 3);
    }
    if (head(i) == kHeadUnattached) set(i, kHeadToRoot, 3);
  }

  // 3. Adverb before a time noun.
  if (isOneOf(textAt(i, 0), {"\xC0\xE1\xBD\xC3/MAG",         // 잠시/MAG
                             "\xB6\xC7/MAG",                 // 또/MAG
                             "\xBF\xC0\xB7\xA1__02/MAG"}) &&  // 오래__02/MAG
      isOneOf(n0Text, {"\xC8\xC4__08/NNG",                   // 후__08/NNG
                       "\xC7\xCF\xB3\xAA/NNG",             // 하나/NNG
                       "\xC0\xFC__08/NNG"})) {               // 전__08/NNG
    set(i, i + 1, 4);
  }

  // 4. 더 modifies what follows it directly.
  if (textAt(i, 0) == "\xB4\xF5__01/MAG") set(i, i + 1, 4);  // 더__01/MAG

  // 5, 6. Nominal ending.
  const bool endsNominal =
      lastT == "ETN" || lastT == "XSN" || isNominalTag(lastT) ||
      (mSize >= 2 && isSymbolTag(lastT) && isNominalTag(tagAt(i, mSize - 2)));
  if (endsNominal) {
    const Morpheme* l = last(i);
    if (isOneOf(l->lemma, {"\xB0\xE1\xB1\xB9",                // 결국
                           "\xB4\xEB\xBA\xCE\xBA\xD0",      // 대부분
                           "\xBF\xE4\xC1\xF2",                // 요즘
                           "\xB6\xA7__01"}) ||                 // 때__01
        l->text == "\xB5\xA5__01/NNB") {                       // 데__01/NNB
      // Sentence adverbials in noun form: left for the root.
      setRelation(i, 5);
      return;
    }
    if (isNominalTag(n0Tag) || n0Text == "\xB9\xD7/MAG" ||  // 및/MAG
        n0Text == "\xBE\xF8\xC0\xCC/MAG") {                // 없이/MAG
      set(i, i + 1, 5);
    } else if (hasS(n0Tag)) {
      const MorphemeList& next = morphemes(i + 1);
      for (std::size_t k = 1; k < next.size(); ++k) {
        if (isNominalTag(next[k].tag)) {
          set(i, i + 1, 5);
        } else if (!hasS(next[k].tag)) {
          break;
        }
      }
    } else if (n0Tag == "MM") {
      if (isNominalTag(tagAt(i + 1, 1))) {
        set(i, i + 1, 5);
      } else if (i + 2 < n && isNominalTag(tagAt(i + 2, 0))) {
        set(i, i + 2, 5);
      }
    }
  }

  // 7. Determiner or adnominal form to the next nominal.
  if (lastT == "MM" || lastT == "ETM") {
    for (int32_t j = i + 1; j < n; ++j) {
      if (isNominalTag(tagAt(j, 0)) || (isSymbolTag(tagAt(j, 0)) && isNominalTag(tagAt(j, 1)))) {
        set(i, j, 6);
        break;
      }
    }
  }

  // 8. Genitive: across adnominal forms and nominal eojeol to the noun it qualifies.
  if (lastT == "JKG") {
    for (int32_t l = i + 1; l < n; ++l) {
      const std::string_view zLast = lastTag(l);
      if (isNominalTag(zLast) || zLast == "ETM") {
        set(i, l, 7);
        continue;
      }
      const std::string_view z0 = tagAt(l, 0);
      if (isNominalTag(z0) && z0 != "NNB") {
        set(i, l, 7);
        break;
      }
      if (size(l) >= 2 && isSymbolTag(z0) && isNominalTag(tagAt(l, 1))) {
        set(i, l, 7);
        break;
      }
      if (l - 1 > i) {
        set(i, l - 1, 7);
        break;
      }
    }
  }

  // 9. Noun before a symbol.
  if (isNominalTag(lastT) && isOneOf(n0Tag, {"SO", "SS", "SP", "SW"})) set(i, i + 1, 8);

  // 10. Comma series: every member to the last noun of the series.
  auto isSeriesMember = [this](int32_t k) {
    const std::size_t s = size(k);
    return s >= 2 && isNominalTag(tagAt(k, s - 2)) && lastTag(k) == "SP";
  };
  if (isSeriesMember(i)) {
    int32_t t = i + 1;
    while (t < n - 1 && isSeriesMember(t)) ++t;
    if (t == n - 1) {
      t = n - 2;
    } else if (!isNominalTag(tagAt(t, 0))) {
      t -= 1;
    }
    for (int32_t k = i; k < t; ++k) set(k, t, 9);
  }

  // 11. Connective ending to the next predicate (an adnominal one only when it is a verb).
  if (lastT == "EC") {
    for (int32_t k = i + 1; k < n - 1; ++k) {
      if (passesPredicateTest(A(k)) && (lastTag(k) != "ETM" || tagAt(k, 0) == "VV")) {
        const int32_t c = parser.crossingHead(i, k);
        if (c == -1) {
          set(i, k, 10);
        } else {
          set(i, c, 22);
        }
        break;
      }
    }
  }

  // 12. Conjunctive particle to the next conjunct.
  if (lastT == "JC") {
    for (int32_t k = i + 1; k <= n - 2; ++k) {
      if (isOneOf(lastTag(k), {"JKS", "JKO", "JKG", "JKB", "JX"})) {
        set(i, k, 11);
        break;
      }
      if (textAt(k, 0) == "\xB5\xEE__05/NNB") {  // 등__05/NNB
        set(i, k - 1, 11);
        break;
      }
    }
  }

  // 13. Topic or 아니라.
  if (lastT == "JX" || (mSize >= 2 && textAt(i, 0) == "\xBE\xC6\xB4\xCF/VCN" &&  // 아니/VCN
                        textAt(i, 1) == "\xB6\xF3/EC")) {                       // 라/EC
    if (i < 2) {
      set(i, kHeadToRoot, 12);
      return;
    }
    if (isPredicateTag(n0Tag) && lastTag(i + 1) == "EC") {
      set(i, end, 12);
    } else if (isPredicateTag(n0Tag)) {
      set(i, i + 1, 12);
    } else if (commaClauseHeads.empty()) {
      set(i, kHeadToRoot, 12);
    } else {
      for (int32_t c : commaClauseHeads) {
        if (c > i) {
          set(i, c, 12);
          break;
        }
      }
    }
  }

  // 14. 부터 ... 까지: the nearest topic-marked eojeol before, when it is a 부터.
  if (lastText(i) == "\xB1\xEE\xC1\xF6/JX") {  // 까지/JX
    for (int32_t p = i - 1; p >= 0; --p) {
      if (lastTag(p) != "JX") continue;
      if (lastText(p) == "\xBA\xCE\xC5\xCD/JX") set(p, i, 12);  // 부터/JX
      break;
    }
  }

  // 15. Quotation marks: an opening mark to the closing one, which is marked so that it
  // attaches forward when the scan reaches it.
  if (mSize == 1 && tagAt(i, 0) == "SS") {
    if (head(i) == kHeadClosingQuote) {
      set(i, i + 1, 13);
    } else {
      for (int32_t l = i + 1; l <= n - 2; ++l) {
        if (lastTag(l) == "SS") {
          set(i, l, 13);
          setHead(l, kHeadClosingQuote);
          break;
        }
      }
    }
  }

  // 16. Paired symbol.
  if (mSize == 1 && tagAt(i, 0) == "SW") {
    int32_t k = i + 1;
    while (k <= n - 2 && lastTag(k) != "SW") ++k;
    if (k <= n - 2) {
      set(i, k - 1, 13);
    } else {
      set(i, kHeadToRoot, 13);
    }
  }

  // 17. Connective ending followed by a comma: a clause of its own under the root.
  if (mSize >= 2 && tagAt(i, mSize - 2) == "EC" && lastT == "SP") set(i, kHeadToRoot, 15);

  // 18. Prefix before a number.
  if (lastT == "XPN" && n0Tag == "SN") set(i, i + 1, 14);

  // 19. Numeral before a determiner or adverb.
  if (lastT == "NR" && (n0Tag == "MM" || n0Tag == "MAG")) set(i, i + 1, 14);

  // 20. Default.
  if (head(i) == kHeadUnattached && i != end) {
    if (remaining) {
      set(i, end, 17);
    } else {
      rangeDefault(i, end);
    }
  }
}

}  // namespace pramek::dep
