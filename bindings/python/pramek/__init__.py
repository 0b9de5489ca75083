"""Korean morphological analysis, tagging and dependency parsing.

    import pramek
    analyzer = pramek.Analyzer()
    for sentence in analyzer.analyze("아버지가 방에 들어가신다."):
        print([(e.form, e.analysis) for e in sentence.eojeols])

An Analyzer holds one engine with its own options over a dictionary set that is loaded
once per process (and kept in shared memory between processes). Results are small
immutable objects: Sentence -> Eojeol -> Morpheme; offsets are character offsets into
the str that was analyzed. ``pramek.dask`` runs the analysis over many files on a Dask
cluster.
"""

from __future__ import annotations

import itertools
import os
from typing import Any, Iterable, Iterator

from ._pramek import (  # noqa: F401  (re-exported)
    Candidate,
    Eojeol,
    Error,
    InputWarning,
    Morpheme,
    Sentence,
    __version__,
    _Analyzer,
    option_table,
)

__all__ = ["Analyzer", "Sentence", "Eojeol", "Morpheme", "Candidate", "Error", "InputWarning",
           "option_table", "default_config", "__version__"]

_HERE = os.path.dirname(os.path.abspath(__file__))


def default_config() -> str:
    """The configuration used when none is given: $PRAMEK_CONFIG, else the dictionary
    inside the package (pip install), else the one of the build tree or of the
    installation prefix (cmake --install). Raises Error when there is none."""
    candidates = []
    env = os.environ.get("PRAMEK_CONFIG")
    if env:
        return env
    candidates.append(os.path.join(_HERE, "data", "vekcfg.txt"))
    try:
        from . import _paths

        candidates += [os.path.normpath(os.path.join(_HERE, p)) for p in _paths.CONFIGS]
    except ImportError:
        pass
    for path in candidates:
        if os.path.isfile(path):
            return path
    raise Error("no dictionary found: give Analyzer(config=...) or dict_dir=..., or set "
                "PRAMEK_CONFIG (looked in " + ", ".join(candidates) + ")")


def _option_keys() -> dict[str, str]:
    return {row[0]: row[0] for row in option_table()}


def _value_text(key: str, value: Any) -> str:
    if isinstance(value, bool):
        return "1" if value else "0"
    if isinstance(value, (int, str)):
        return str(value)
    if isinstance(value, (list, tuple, set, frozenset)) and all(isinstance(v, int) for v in value):
        return " ".join(str(v) for v in sorted(value))
    if isinstance(value, float) and key.startswith("con"):
        return repr(value)
    raise ValueError(f"{key}: expected a number, text or list of numbers, not {value!r}")


def _resolve_key(key: str, known: dict[str, str]) -> str:
    if key in known:
        return key
    folded = [k for k in known if k.lower() == key.lower()]
    if len(folded) == 1:
        return folded[0]
    close = [k for k in known if k.lower().startswith(key.lower()[:4])][:5]
    hint = f" (did you mean {', '.join(close)}?)" if close else ""
    raise ValueError(f"{key}: no such configuration key{hint}")


class Analyzer(_Analyzer):
    """An analyzer with its own options.

    Analyzer(config=None, dict_dir=None, **options)

    config   -- a configuration file (vekcfg.txt); default: see default_config().
    dict_dir -- a dictionary folder, replacing the configuration's VEK_DIR.
    options  -- configuration keys and values, e.g. Analyzer(TAG_STYLE=1,
                hangul_to_hanja=2, hanjaLevel=[1, 2]). Keys are matched exactly, or
                without regard to case when that is unambiguous (tag_style=1).
                Unknown keys and values out of range raise ValueError naming the key;
                option_table() lists every key with its range.

    A missing dictionary or configuration raises pramek.Error naming the file. Two analyzers
    in one process may have different options; analyzers over the same dictionary
    folder share one loaded copy. An analyzer may be used from several threads (calls
    take turns); analyze_many runs engines on several C++ threads at once.
    """

    def __init__(self, config: str | os.PathLike | None = None, dict_dir: str | os.PathLike | None = None,
                 **options: Any) -> None:
        known = _option_keys()
        pairs = []
        for key, value in options.items():
            real = _resolve_key(key, known)
            pairs.append((real, _value_text(real, value)))
        config_path = os.fspath(config) if config is not None else default_config()
        super().__init__(config_path, os.fspath(dict_dir) if dict_dir is not None else None, pairs)
        self._given = dict(pairs)

    def __repr__(self) -> str:
        given = "".join(f", {k}={v!r}" for k, v in self._given.items())
        return f"pramek.Analyzer(config={self.config!r}{given})"

    def __reduce__(self):
        raise TypeError("an Analyzer cannot be pickled; make one in each process "
                        "(pramek.dask does so once per worker)")

    def analyze(self, text: str, n_best: int = 1, parse: bool = False, senses: bool = False,
                hanja: bool = False, categories: bool = False) -> list[Sentence]:
        """Sentences of `text`, each with its eojeols and their chosen analyses.

        n_best     -- with n_best > 1 each eojeol also lists up to n_best candidates
                      (the chosen one first) with their scores.
        parse      -- dependency head and relation code of each eojeol.
        senses     -- sense labels of homographs (Morpheme.label).
        hanja      -- Hanja forms (Morpheme.hanja, Eojeol.hanja).
        categories -- semantic categories of nouns (Morpheme.category).

        Raises TypeError for anything but a str. Text the engine cannot read (lone
        surrogates) is passed through and reported with an InputWarning.
        """
        return super().analyze(text, n_best, parse, senses, categories, hanja)

    def tokenize(self, text: str) -> list[Morpheme]:
        """The morphemes of the chosen analyses of `text`, in order, as one flat list."""
        return [m for s in super().analyze(text) for e in s.eojeols for m in e.morphemes]

    def tag(self, text: str, style: int | None = None) -> str:
        """The native text result: one line per input line in output style `style`
        (0 to 6, as FILE_OUT_STYLE); default: the analyzer's configured style."""
        if style is not None and not (isinstance(style, int) and 0 <= style <= 6):
            raise ValueError(f"style must be 0 to 6, not {style!r}")
        return super().tag(text, style)

    def split_sentences(self, text: str) -> list[str]:
        """The sentences of `text` as the analysis cuts them."""
        return super().split_sentences(text)

    def analyze_many(self, texts: Iterable[str], n_jobs: int | None = None, *, n_best: int = 1,
                     parse: bool = False, senses: bool = False, hanja: bool = False,
                     categories: bool = False, chunk_size: int | None = None) -> Iterator[list[Sentence]]:
        """Analyses of every text of `texts`, yielded in input order.

        The texts are taken from the iterable `chunk_size` at a time (by default 64 per
        job), so a generator over a large corpus is never held in memory at once; each
        chunk is analyzed on `n_jobs` C++ threads (default: the number of CPUs) with
        the GIL released. Same keyword options as analyze().
        """
        jobs = n_jobs if n_jobs is not None else (os.cpu_count() or 1)
        if not isinstance(jobs, int) or jobs < 1:
            raise ValueError(f"n_jobs must be a positive number, not {n_jobs!r}")
        size = chunk_size if chunk_size is not None else 64 * jobs
        if size < 1:
            raise ValueError(f"chunk_size must be positive, not {chunk_size!r}")
        iterator = iter(texts)
        while True:
            chunk = list(itertools.islice(iterator, size))
            if not chunk:
                return
            yield from self._analyze_batch(chunk, jobs, n_best, parse, senses, categories, hanja)

    def add_user_word(self, word: str, analysis: str) -> None:
        """Adds a user-dictionary entry, e.g. add_user_word("오픈소스", "오픈소스/NNG");
        several analyses are joined as in the user dictionary file. Raises ValueError
        for a malformed analysis."""
        super().add_user_word(word, analysis)

    def load_user_dictionary(self, path: str | os.PathLike) -> None:
        """Reads a user-dictionary file (one "word analysis" line per entry, as the
        engine's customDic.txt). Raises pramek.Error naming the file and line."""
        super().load_user_dictionary(os.fspath(path))
