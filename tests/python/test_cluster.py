"""The engine as it runs across machines: a dask-scheduler and two dask-worker processes
started from their commands, on 127.0.0.1 only, each worker in a folder of its own,
with the package installed the way the README tells a cluster user (pip install into a
folder on the workers' PYTHONPATH) and found there, not in the build tree."""

import os
import shutil
import subprocess
import sys
import time

import pytest

from conftest import corpus_lines

SOURCE = os.environ.get("PRAMEK_SOURCE_DIR", "")
BUILD = os.environ.get("PRAMEK_BINARY_DIR", "")


def start(args, cwd, env, log):
    with open(log, "wb") as out:
        return subprocess.Popen(args, cwd=cwd, env=env, stdout=out, stderr=subprocess.STDOUT,
                                start_new_session=True)


def wait_for(condition, seconds, what, logs=()):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.1)
    text = "\n".join(f"--- {p}\n{open(p, errors='replace').read()[-3000:]}" for p in logs if os.path.exists(p))
    pytest.fail(f"{what} within {seconds} s\n{text}")


@pytest.fixture
def installed(tmp_path):
    """The package as `pip install --target` puts it, built from this build tree."""
    for tool in ("dask-scheduler", "dask-worker"):
        if not shutil.which(tool):
            pytest.skip(f"no {tool} command")
    if not os.path.isdir(os.path.join(BUILD, "bindings", "python")):
        pytest.skip("PRAMEK_BINARY_DIR names no build")
    target = tmp_path / "site"
    env = dict(os.environ, PRAMEK_BUILD_DIR=BUILD, PRAMEK_DICT="none", PIP_NO_INDEX="1",
               PIP_DISABLE_PIP_VERSION_CHECK="1")
    env.pop("PYTHONPATH", None)
    subprocess.run([sys.executable, "-m", "pip", "install", "-q", "--no-build-isolation", "--target", str(target),
                    os.path.join(SOURCE, "bindings", "python")], check=True, env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return target


def test_scheduler_and_workers_from_their_commands(installed, tmp_path, config, command):
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "PRAMEK_CONFIG")}
    env["PYTHONPATH"] = str(installed)
    # The package carries no dictionary here; the workers are told where it is.
    worker_env = dict(env, PRAMEK_CONFIG=config)
    scheduler_file = tmp_path / "scheduler.json"
    logs = [tmp_path / "scheduler.log", tmp_path / "worker-a.log", tmp_path / "worker-b.log"]
    procs = [start(["dask-scheduler", "--host", "127.0.0.1", "--port", "0", "--no-dashboard",
                    "--scheduler-file", str(scheduler_file)], tmp_path, env, logs[0])]
    try:
        wait_for(scheduler_file.exists, 60, "the scheduler did not start", logs)
        import json

        address = json.loads(scheduler_file.read_text())["address"]
        assert address.startswith("tcp://127.0.0.1:")
        for name, log in zip("ab", logs[1:]):
            home = tmp_path / f"worker-{name}"
            home.mkdir()
            procs.append(start(["dask-worker", address, "--host", "127.0.0.1", "--nworkers", "1", "--nthreads", "1",
                                "--no-dashboard", "--local-directory", str(home), "--name", f"worker-{name}"],
                               home, worker_env, log))

        corpus = tmp_path / "corpus.txt"
        corpus.write_text("\n".join(corpus_lines(800)) + "\n", encoding="utf-8")
        out = tmp_path / "out"
        # The client finds the package where the workers do.
        run = subprocess.run([sys.executable, "-c", "import pramek, sys; print(pramek.__file__)"], env=env,
                             capture_output=True, text=True, check=True)
        assert run.stdout.startswith(str(installed))

        probe = ("from distributed import Client; import sys; c = Client(sys.argv[1]); "
                 "c.wait_for_workers(2, timeout=60); "
                 "print(sorted(c.run(lambda: __import__('pramek').__file__).values()))")
        seen = subprocess.run([sys.executable, "-c", probe, address], env=env, capture_output=True, text=True,
                              timeout=120)
        assert seen.returncode == 0, seen.stderr
        assert seen.stdout.count(str(installed)) == 2

        run = subprocess.run([sys.executable, "-m", "pramek.dask", "--scheduler", address, "--out", str(out),
                              "--shard-size", "8kB", "--set", "cache=0", str(corpus)], env=env,
                             capture_output=True, text=True, timeout=120)
        assert run.returncode == 0, run.stdout + run.stderr
        assert " 0 failures" in run.stdout
        assert (out / "corpus.txt.tag").read_bytes() == command(corpus, "cache=0")
        # Each worker kept its scratch files in its own folder.
        assert all(any((tmp_path / f"worker-{n}").iterdir()) for n in "ab")
    finally:
        for p in reversed(procs):
            p.terminate()
        for p in reversed(procs):
            try:
                p.wait(timeout=20)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
