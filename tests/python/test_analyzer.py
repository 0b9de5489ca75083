"""pramek.Analyzer: the object model, options, batches and bad input."""

import os
import pickle
import threading
import warnings

import pytest

import pramek
from conftest import corpus_lines


def blank_runs(text):
    """(start, end) of every run of non-blank characters, the eojeol of the text."""
    runs, start = [], None
    for i, c in enumerate(text + " "):
        if c in " \t\r\n":
            if start is not None:
                runs.append((start, i))
                start = None
        elif start is None:
            start = i
    return runs


@pytest.mark.parametrize("text", [
    "아버지가 방에 들어가신다.",
    "😀 아버지가  방에\t들어가신다. 좋다!",
    "𝐀𝐁𝐂는 수학 기호다. 𠀀𠀁 글자와 🇰🇷 깃발, 그리고 é̂ 조합.",
    "  앞에 빈칸, 끝에도   ",
    "줄이\n바뀌어도\r\n된다.",
])
def test_offsets_are_characters_of_the_str(analyzer, text):
    sentences = analyzer.analyze(text)
    eojeols = [e for s in sentences for e in s.eojeols]
    assert [(e.start, e.end) for e in eojeols] == blank_runs(text)
    for e in eojeols:
        assert e.form == text[e.start:e.end]
    for s in sentences:
        assert s.text == text[s.start:s.end]
        assert s.start == s.eojeols[0].start and s.end == s.eojeols[-1].end


def test_analysis_objects(analyzer):
    [s] = analyzer.analyze("아버지가 방에 들어가신다.")
    assert [e.form for e in s.eojeols] == ["아버지가", "방에", "들어가신다."]
    first = s.eojeols[0]
    assert first.analysis == "+".join(m.text for m in first.morphemes)
    assert first.morphemes[0] == pramek.Morpheme("아버지", "NNG")
    assert first.status in ("FWD", "Guess", "uk", "noHan")
    assert first.candidates == () and first.head is None and first.relation is None
    # Homograph numbers are ints, None elsewhere.
    senses = [m.sense for e in s.eojeols for m in e.morphemes]
    assert all(v is None or isinstance(v, int) for v in senses) and any(isinstance(v, int) for v in senses)
    # Small immutable values with readable reprs, that survive pickling (to and from
    # Dask tasks).
    assert repr(first.morphemes[0]) == "Morpheme('아버지', 'NNG')"
    assert repr(s).startswith("Sentence('아버지가 방에 들어가신다.', 0, 14")
    with pytest.raises(AttributeError):
        first.form = "x"
    with pytest.raises(AttributeError):
        first.morphemes[0].lemma = "x"
    again = pickle.loads(pickle.dumps(s))
    assert [(e.form, e.start, e.analysis, e.morphemes) for e in again.eojeols] == \
        [(e.form, e.start, e.analysis, e.morphemes) for e in s.eojeols]
    with pytest.raises(TypeError, match="cannot be pickled"):
        pickle.dumps(analyzer)


def test_n_best_parse_senses_hanja(analyzer):
    text = "아버지가 방에 들어가신다. 그는 가고 싶어 했다."
    plain = analyzer.analyze(text)
    rich = analyzer.analyze(text, n_best=3, parse=True, senses=True, hanja=True)
    for s_plain, s in zip(plain, rich):
        # Extras never change the chosen analysis.
        assert [e.analysis for e in s.eojeols] == [e.analysis for e in s_plain.eojeols]
        heads = [e.head for e in s.eojeols]
        assert heads.count(0) == 1
        assert all(0 <= h <= len(heads) for h in heads)
        assert all(isinstance(e.relation, int) for e in s.eojeols)
        for e in s.eojeols:
            assert 1 <= len(e.candidates) <= 3
            assert e.candidates[0].analysis == e.analysis
            assert len({c.analysis for c in e.candidates}) == len(e.candidates)
            assert all(c.status == e.status and isinstance(c.score, float) for c in e.candidates)
    bang = rich[0].eojeols[1].morphemes[0]  # 방__01/NNG, a room
    assert bang.lemma == "방" and bang.sense is not None
    assert bang.label and bang.hanja == "房"
    assert plain[0].eojeols[1].morphemes[0].label is None and plain[0].eojeols[1].morphemes[0].hanja is None
    with pytest.raises(ValueError, match="n_best"):
        analyzer.analyze(text, n_best=0)


def test_tokenize_tag_and_sentences(analyzer):
    text = "나는 학교에 간다. 너는 집에 간다."
    assert analyzer.tokenize(text) == [m for s in analyzer.analyze(text) for e in s.eojeols for m in e.morphemes]
    assert analyzer.split_sentences(text) == ["나는 학교에 간다.", "너는 집에 간다."]
    native = analyzer.tag(text)
    assert native.rstrip("\n") == " ".join(e.analysis for s in analyzer.analyze(text) for e in s.eojeols)
    # Style 3 (a line per eojeol after the sentence) from the same analyzer, the default
    # style untouched.
    listed = analyzer.tag("나는 학교에 간다.", style=3)
    assert [line.split("\t")[0] for line in listed.splitlines() if "\t" in line] == ["나는", "학교에", "간다."]
    assert analyzer.tag(text) == native
    with pytest.raises(ValueError, match="style"):
        analyzer.tag(text, style=7)


def test_two_analyzers_keep_their_options(config):
    sejong = pramek.Analyzer(config)
    coarse = pramek.Analyzer(config, TAG_STYLE=1)
    hanja = pramek.Analyzer(config, hangul_to_hanja=2)
    text = "학교에서 공부를 한다."
    expected = {a: a.tag(text) for a in (sejong, coarse, hanja)}
    assert len(set(expected.values())) == 3
    assert coarse.option("TAG_STYLE") == "1" and sejong.option("TAG_STYLE") == "0"
    got = {a: [] for a in expected}

    def run(a):
        for _ in range(30):
            got[a].append(a.tag(text))

    threads = [threading.Thread(target=run, args=(a,)) for a in expected]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for a, results in got.items():
        assert results == [expected[a]] * 30


@pytest.mark.parametrize("options, message", [
    ({"BOGUS": 1}, "BOGUS"),
    ({"TAG_STYLE": 5}, "TAG_STYLE"),
    ({"TAG_STYLE": "x"}, "TAG_STYLE"),
    ({"FILE_OUT_STYLE": -1}, "FILE_OUT_STYLE"),
    ({"hanjaLevel": [1, 9]}, "hanjaLevel"),
    ({"cache": None}, "cache"),
])
def test_bad_options_name_the_key(config, options, message):
    with pytest.raises(ValueError, match=message):
        pramek.Analyzer(config, **options)


def test_options_by_key_name(config):
    a = pramek.Analyzer(config, tag_style=1, hanjaLevel=[3, 1], useAD=False)
    assert (a.option("TAG_STYLE"), a.option("hanjaLevel").split(), a.option("useAD")) == ("1", ["1", "3"], "0")
    assert "TAG_STYLE" in [row[0] for row in pramek.option_table()]


def test_analyze_many_order_and_laziness(analyzer):
    texts = corpus_lines(300)
    pulled = []

    def source():
        for i, t in enumerate(texts):
            pulled.append(i)
            yield t

    results = analyzer.analyze_many(source(), n_jobs=4, chunk_size=50)
    first = next(results)
    assert len(pulled) == 50  # one chunk taken from the generator, not the whole corpus
    rest = list(results)

    def analyses(result):
        return [(e.form, e.start, e.analysis) for s in result for e in s.eojeols]

    assert [analyses(r) for r in [first] + rest] == [analyses(analyzer.analyze(t)) for t in texts]
    parsed = list(analyzer.analyze_many(texts[:20], n_jobs=3, parse=True))
    assert all(e.head is not None for r in parsed for s in r for e in s.eojeols)
    with pytest.raises(ValueError):
        list(analyzer.analyze_many(texts, n_jobs=0))


def test_analysis_releases_the_gil(analyzer):
    text = "\n".join(corpus_lines(2000))
    ticks = 0
    done = threading.Event()
    worker = threading.Thread(target=lambda: (analyzer.analyze(text), done.set()))
    worker.start()
    while not done.is_set():
        ticks += 1
    worker.join()
    # Counting went on while the one long call ran in the engine.
    assert ticks > 1000


@pytest.mark.parametrize("bad", [b"\xea\xb0\x80", None, 3, ["가"]])
def test_non_str_is_a_type_error(analyzer, bad):
    for call in (analyzer.analyze, analyzer.tokenize, analyzer.tag, analyzer.split_sentences):
        with pytest.raises(TypeError, match="str"):
            call(bad)
    with pytest.raises(TypeError, match="str"):
        list(analyzer.analyze_many(["가", bad]))


def test_lone_surrogates_are_reported_not_fatal(analyzer):
    text = "가\ud800나 다라 \udfff 😀"
    with pytest.warns(pramek.InputWarning, match="U\\+D800 at character 1") as record:
        sentences = analyzer.analyze(text)
    assert len(record) == 2
    eojeols = [e for s in sentences for e in s.eojeols]
    assert [(e.start, e.end) for e in eojeols] == blank_runs(text)
    assert eojeols[0].form == "가\ud800나" and "\ud800" in eojeols[0].analysis
    assert "\udfff" in analyzer.tag(text)


def test_user_words(config, tmp_path):
    a = pramek.Analyzer(config)
    assert a.tokenize("프라멕이")[0].text != "프라멕/NNP"
    a.add_user_word("프라멕", "프라멕/NNP")
    assert a.tokenize("프라멕이 좋다")[0].text == "프라멕/NNP"
    # Every engine of the analyzer has the word: the batch threads and other styles.
    assert all(r[0].eojeols[0].morphemes[0].text == "프라멕/NNP"
               for r in a.analyze_many(["프라멕이 좋다"] * 8, n_jobs=4, chunk_size=8))
    assert a.tag("프라멕이", style=3).split("\t")[1].startswith("프라멕/NNP")
    with pytest.raises(ValueError, match="malformed"):
        a.add_user_word("낱말", "no analysis here")

    good = tmp_path / "user.txt"
    good.write_text("; comment\n오픈소스 오픈소스/NNG\n", encoding="utf-8")
    a.load_user_dictionary(good)
    assert a.tokenize("오픈소스를")[0].text == "오픈소스/NNG"
    bad = tmp_path / "bad.txt"
    bad.write_text("오픈소스 오픈소스/NNG\n깨진줄\n", encoding="utf-8")
    with pytest.raises(pramek.Error, match="bad.txt: line 2"):
        a.load_user_dictionary(bad)
    with pytest.raises(pramek.Error, match="missing.txt"):
        a.load_user_dictionary(tmp_path / "missing.txt")


def test_missing_dictionary_names_the_file(config, tmp_path):
    with pytest.raises(pramek.Error, match="no-such-folder"):
        pramek.Analyzer(config, dict_dir=tmp_path / "no-such-folder")
    with pytest.raises(pramek.Error, match="nothing.txt"):
        pramek.Analyzer(tmp_path / "nothing.txt")
    # A dictionary folder without the analyzer's lexicon.
    source = pramek.Analyzer(config).dict_dir
    partial = tmp_path / "partial"
    partial.mkdir()
    for name in os.listdir(source):
        if not name.startswith("ckma."):
            os.symlink(os.path.join(source, name), partial / name)
    with pytest.raises(pramek.Error, match="ckma"):
        pramek.Analyzer(config, dict_dir=partial)


@pytest.mark.parametrize("text", [
    "",
    "   \t\r\n  ",
    "가\x00나 다\x01라\x7f",
    "가" * 20000,                       # one eojeol longer than the engine cuts
    "한국어 " * 5000,
    "\ufeff앞의 표시 \u200b폭 없는 빈칸\u3000전각 빈칸",
    "".join(chr(c) for c in range(0x20, 0x3000, 37)),
    "\U0010ffff\U000e0001 끝",
])
def test_odd_text_never_crashes(analyzer, text):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", pramek.InputWarning)
        sentences = analyzer.analyze(text, n_best=2, parse=True)
    covered = "".join(e.form for s in sentences for e in s.eojeols)
    # Every character but the blanks is in some eojeol, once.
    assert covered == "".join(c for c in text if c not in " \t\r\n")
    for s in sentences:
        for e in s.eojeols:
            assert text[e.start:e.end] == e.form
    analyzer.tag(text)
