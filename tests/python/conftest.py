"""Fixtures of the Python package's tests: the build tree's package and dictionary, which
CTest names in the environment (PYTHONPATH, PRAMEK_CONFIG, PRAMEK_COMMAND)."""

import os
import subprocess

import pytest

import pramek


@pytest.fixture(scope="session")
def config():
    path = os.environ.get("PRAMEK_CONFIG", "")
    if not os.path.isfile(path):
        pytest.skip("no dictionary: PRAMEK_CONFIG names no file")
    return path


@pytest.fixture(scope="session")
def analyzer(config):
    return pramek.Analyzer(config)


@pytest.fixture(scope="session")
def command(config):
    """Runs `pramek analyze` on a file and returns the result's bytes."""
    binary = os.environ.get("PRAMEK_COMMAND", "")
    if not os.access(binary, os.X_OK):
        pytest.skip("PRAMEK_COMMAND names no pramek command")

    def analyze(path, *settings, fmt="native"):
        out = str(path) + ".expected"
        args = [binary, "--config", config]
        for s in settings:
            args += ["--set", s]
        subprocess.run(args + ["analyze", "--format", fmt, "--progress", "never", "-o", out, str(path)],
                       check=True, stdout=subprocess.DEVNULL)
        with open(out, "rb") as f:
            data = f.read()
        os.unlink(out)
        return data

    return analyze


SENTENCES = [
    "아버지가 방에 들어가신다.",
    "나는 학교에 간다.",
    "오늘은 날씨가 맑고 하늘이 파랗다.",
    "그는 가고 싶어 했다.",
    "서울특별시 교육청은 새 학기부터 급식을 무상으로 제공한다고 밝혔다.",
    "책을 읽는 것은 즐거운 일이다.",
    "“정말요?” 그녀가 물었다.",
    "2026년 12월 31일, 기온은 영하 5.5도였다.",
    "사람들이 광장에 모여 노래를 불렀다.",
    "이 문제는 생각보다 어렵지 않다.",
]


def corpus_lines(count):
    """`count` varied lines of Korean text, some empty, some with emoji and astral
    characters."""
    lines = []
    for i in range(count):
        s = SENTENCES[i % len(SENTENCES)]
        if i % 7 == 3:
            s = ""
        elif i % 11 == 5:
            s = f"{s} 😀 {i}번째 𠀀자"
        elif i % 5 == 1:
            s = f"{s} {SENTENCES[(i * 3) % len(SENTENCES)]}"
        lines.append(s)
    return lines
