"""pramek.dask on a LocalCluster of two worker processes on 127.0.0.1."""

import json
import os
import signal
import subprocess
import sys
import threading
import time

import pytest

distributed = pytest.importorskip("distributed")

import pramek.dask  # noqa: E402
from conftest import corpus_lines  # noqa: E402

# Repeated sentences would be answered from the run cache, whose entries can differ
# from a fresh analysis; with it off every worker computes what the command computes.
NO_CACHE = {"cache": 0}


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as c:
        yield c


def write(path, lines, bom=False, newline="\n", final_newline=True):
    text = newline.join(lines) + (newline if final_newline else "")
    path.write_bytes((b"\xef\xbb\xbf" if bom else b"") + text.encode("utf-8"))
    return path


def read(path):
    with open(path, "rb") as f:
        return f.read()


def test_merged_results_are_the_commands(client, command, config, tmp_path):
    inputs = [
        write(tmp_path / "plain.txt", corpus_lines(400)),
        write(tmp_path / "marked.txt", corpus_lines(120), bom=True, newline="\r\n", final_newline=False),
        write(tmp_path / "empty.txt", [], final_newline=False),
    ]
    summary = pramek.dask.analyze_files(client, inputs, tmp_path / "out", shard_size=3000, config=config,
                                        **NO_CACHE)
    assert summary.failures == []
    assert summary.shards >= 8 and summary.done == summary.shards
    assert summary.lines == 400 + 120 and summary.characters == sum(len(read(p).decode("utf-8-sig")) for p in inputs)
    for path, out in zip(inputs, summary.outputs):
        assert out == str(tmp_path / "out" / (path.name + ".tag"))
        assert read(out) == command(path, "cache=0"), path.name
    assert os.listdir(tmp_path / "out" / ".pramek-run" / "parts") == []

    # Without a shared file system, and in the other formats: many shards join into what
    # one shard gives, line numbers running on across shards.
    summary = pramek.dask.analyze_files(client, inputs[:2], tmp_path / "sent", shard_size=3000, config=config,
                                        shared_fs=False, **NO_CACHE)
    assert [read(o) for o in summary.outputs] == [command(p, "cache=0") for p in inputs[:2]]
    for fmt in ("json", "conllu"):
        many = pramek.dask.analyze_files(client, inputs[:1], tmp_path / f"{fmt}-many", fmt, shard_size=3000,
                                         config=config, **NO_CACHE)
        one = pramek.dask.analyze_files(client, inputs[:1], tmp_path / f"{fmt}-one", fmt, config=config,
                                        **NO_CACHE)
        assert many.shards > 5 and one.shards == 1
        assert read(many.outputs[0]) == read(one.outputs[0])
    lines = read(many.outputs[0]).decode().split("\n")
    json_lines = [json.loads(line) for line in read(tmp_path / "json-many" / "plain.txt.tag").decode().splitlines()]
    assert [j["line"] for j in json_lines] == list(range(1, 401))
    assert any(line.startswith("# sent_id = 400-") for line in lines)


def test_a_worker_killed_mid_run_loses_and_duplicates_nothing(client, command, config, tmp_path):
    corpus = write(tmp_path / "corpus.txt", corpus_lines(6000))
    out = tmp_path / "out"
    result = {}
    run = threading.Thread(target=lambda: result.setdefault("summary", pramek.dask.analyze_files(
        client, [corpus], out, shard_size=4000, config=config, **NO_CACHE)))
    pids = client.run(os.getpid)
    run.start()
    killed = None
    parts = out / ".pramek-run" / "parts"
    deadline = time.monotonic() + 60
    while killed is None and run.is_alive() and time.monotonic() < deadline:
        busy = [w for w, keys in client.processing().items() if keys]
        done = [p for p in os.listdir(parts) if p.endswith(".part")] if parts.exists() else []
        if busy and len(done) >= 2:
            killed = busy[0]
            os.kill(pids[killed], signal.SIGKILL)
        time.sleep(0.005)
    run.join(120)
    assert killed is not None, "the run ended before a worker could be killed"
    summary = result["summary"]
    assert summary.failures == []
    assert summary.done == summary.shards
    assert read(summary.outputs[0]) == command(corpus, "cache=0")
    assert os.listdir(parts) == []  # no part, and no temporary of the killed worker, is left
    client.wait_for_workers(2, timeout=30)  # the nanny brought the worker back


def test_a_rerun_after_the_client_died_does_only_what_is_missing(client, command, config, tmp_path):
    corpus = write(tmp_path / "corpus.txt", corpus_lines(6000))
    out = tmp_path / "out"
    args = [sys.executable, "-m", "pramek.dask", "--scheduler", client.scheduler.address, "--out", str(out),
            "--config", config, "--set", "cache=0", "--shard-size", "4000", str(corpus)]
    first = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    manifest = out / ".pramek-run" / "manifest.jsonl"
    deadline = time.monotonic() + 60
    while first.poll() is None and time.monotonic() < deadline:
        if manifest.exists() and manifest.read_text().count('"done"') >= 3:
            first.kill()
            break
        time.sleep(0.005)
    first.communicate()
    assert first.returncode == -signal.SIGKILL, "the first run ended before it could be stopped"
    assert not (out / "corpus.txt.tag").exists()
    again = subprocess.run(args, capture_output=True, text=True, timeout=120)
    assert again.returncode == 0, again.stderr
    resumed = int(again.stdout.split(" analyzed, ")[1].split(" from an earlier run")[0])
    assert resumed >= 3
    assert read(out / "corpus.txt.tag") == command(corpus, "cache=0")
    # A third run finds everything done.
    third = subprocess.run(args, capture_output=True, text=True, timeout=120)
    assert third.returncode == 0 and " (0 analyzed," in third.stdout


def test_bad_inputs_are_reported_and_the_run_goes_on(client, command, config, tmp_path):
    good = write(tmp_path / "good.txt", corpus_lines(30))
    cp949 = tmp_path / "legacy.txt"
    cp949.write_bytes("아버지가 방에 들어가신다.\n".encode("cp949"))
    utf16 = tmp_path / "wide.txt"
    utf16.write_bytes("\ufeff좋다\n".encode("utf-16-le"))
    folder = tmp_path / "folder.txt"
    folder.mkdir()
    missing = tmp_path / "missing.txt"
    summary = pramek.dask.analyze_files(client, [missing, cp949, good, folder, utf16], tmp_path / "out",
                                        config=config, **NO_CACHE)
    assert summary.outputs == [str(tmp_path / "out" / "good.txt.tag")]
    assert read(summary.outputs[0]) == command(good, "cache=0")
    assert len(summary.failures) == 4
    for name, reason in [("missing.txt", "No such file"), ("legacy.txt", "not UTF-8"), ("folder.txt", "directory"),
                         ("wide.txt", "UTF-16")]:
        assert any(name in f and reason in f for f in summary.failures), (name, summary.failures)

    # Nothing is started when the results could not be written or would collide.
    blocker = tmp_path / "a-file"
    blocker.write_text("")
    with pytest.raises(OSError, match="a-file"):
        pramek.dask.analyze_files(client, [good], blocker / "out", config=config)
    other = tmp_path / "sub"
    other.mkdir()
    write(other / "good.txt", ["하나"])
    with pytest.raises(ValueError, match="both write"):
        pramek.dask.analyze_files(client, [good, other / "good.txt"], tmp_path / "out2", config=config)
    with pytest.raises(ValueError, match="format"):
        pramek.dask.analyze_files(client, [good], tmp_path / "out3", "xml", config=config)
    assert not (tmp_path / "out2").exists()
    # An analyzer the workers cannot make is the analyzer's error.
    with pytest.raises(ValueError, match="TAG_STYLE"):
        pramek.dask.analyze_files(client, [good], tmp_path / "out4", config=config, TAG_STYLE=9)


def test_the_command_on_a_local_cluster(command, config, tmp_path):
    good = write(tmp_path / "good.txt", corpus_lines(50))
    base = [sys.executable, "-m", "pramek.dask", "--local", "2", "--config", config, "--set", "cache=0"]
    run = subprocess.run(base + ["--out", str(tmp_path / "out"), str(good), str(tmp_path / "missing.txt")],
                         capture_output=True, text=True, timeout=120)
    # A failed input is reported and makes the exit status 1; the other is done.
    assert run.returncode == 1 and "missing.txt" in run.stdout and "1 failures" in run.stdout
    assert read(tmp_path / "out" / "good.txt.tag") == command(good, "cache=0")
    bad = subprocess.run(base + ["--set", "NOPE=1", "--out", str(tmp_path / "out2"), str(good)],
                         capture_output=True, text=True, timeout=120)
    assert bad.returncode == 1 and "NOPE" in bad.stderr
