"""Tagging many files on a Dask cluster, one analyzer per worker process.

    from dask.distributed import Client
    import pramek.dask

    client = Client("tcp://scheduler:8786")
    summary = pramek.dask.analyze_files(client, ["a.txt", "b.txt"], "out/")

Each input is cut at line boundaries into shards of about ``shard_size`` bytes; one
task analyzes one shard on a worker, whose analyzer was made once by a worker plugin
when the worker joined (analyzers are never pickled). A task writes its result under
a temporary name and links it into place only when it is complete, so a shard is
written whole or not at all, and once only, however often its task runs. A manifest in
``out_dir`` records the finished shards, so that a rerun after a crash does only what
is missing. When every shard of an input is done, its parts are joined in input order
into ``out_dir/NAME.tag``, byte for byte what ``pramek analyze NAME`` writes.

Run as a command: ``python -m pramek.dask --scheduler tcp://HOST:8786 --out DIR FILE...``
or ``--local N`` for a cluster of N worker processes on this machine.
"""

from __future__ import annotations

import argparse
import dataclasses
import errno
import hashlib
import json
import os
import sys
import tempfile
import threading
import time
import uuid
from typing import Any, Iterable, Sequence

FORMATS = ("native", "json", "conllu")
# Without a shard size, the inputs are cut into about this many shards (which spreads
# them well over a few dozen workers), each between the two bounds. It depends on the
# inputs only, so that a rerun with another number of workers cuts them the same way.
AUTO_SHARDS = 64
MIN_AUTO_SHARD, MAX_AUTO_SHARD = 256 << 10, 8 << 20
_RUN_DIR = ".pramek-run"
_MANIFEST = "manifest.jsonl"
_MANIFEST_VERSION = 1


@dataclasses.dataclass
class Summary:
    """What a run did. ``failures`` holds one message per file or shard that failed,
    each starting with the file's name; the other inputs are finished regardless."""

    shards: int = 0
    done: int = 0
    resumed: int = 0
    lines: int = 0
    characters: int = 0
    seconds: float = 0.0
    failures: list[str] = dataclasses.field(default_factory=list)
    outputs: list[str] = dataclasses.field(default_factory=list)

    @property
    def characters_per_second(self) -> float:
        return self.characters / self.seconds if self.seconds > 0 else 0.0

    def __str__(self) -> str:
        text = (
            f"{self.shards} shards ({self.done} analyzed, {self.resumed} from an earlier run), "
            f"{self.lines} lines, {self.characters} characters, {self.seconds:.2f} s, "
            f"{self.characters_per_second:,.0f} characters/s, {len(self.failures)} failures"
        )
        return "\n".join([text] + ["  " + f for f in self.failures])


# ---------------------------------------------------------------- worker side


def _plugin_class():
    from distributed.diagnostics.plugin import WorkerPlugin

    class AnalyzerPlugin(WorkerPlugin):
        """Makes the worker's one analyzer when the worker starts; only the options
        travel to the worker, never an analyzer."""

        def __init__(self, name: str, config, dict_dir, options: dict):
            self.name = name
            self.config = config
            self.dict_dir = dict_dir
            self.options = dict(options)
            self.analyzer = None
            self.lock = None
            self.threads = 1

        def __getstate__(self):
            state = self.__dict__.copy()
            state["analyzer"] = None
            state["lock"] = None
            return state

        def setup(self, worker):
            import pramek

            self.analyzer = pramek.Analyzer(config=self.config, dict_dir=self.dict_dir, **self.options)
            self.lock = threading.Lock()
            state = getattr(worker, "state", None)
            threads = getattr(state, "nthreads", None) or getattr(worker, "nthreads", 1)
            self.threads = max(1, int(threads or 1))

        def teardown(self, worker):
            self.analyzer = None

    return AnalyzerPlugin


def _plugin_name(config, dict_dir, options: dict) -> str:
    key = json.dumps([config, dict_dir, sorted(options.items())], default=str)
    return "pramek-analyzer-" + hashlib.sha256(key.encode()).hexdigest()[:16]


def _write_once(final: str, data: bytes) -> bool:
    """Writes `data` to `final` unless it exists: written in full under a temporary
    name, synced, then hard-linked to the final name, which fails if another attempt
    got there first. True when this call made the file."""
    folder = os.path.dirname(final)
    fd, tmp = tempfile.mkstemp(prefix=".tmp-", dir=folder)
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        try:
            os.link(tmp, final)
            return True
        except FileExistsError:
            return False
    finally:
        os.unlink(tmp)


def _read_shard(task: dict) -> bytes:
    with open(task["path"], "rb") as f:
        f.seek(task["start"])
        data = f.read(task["end"] - task["start"])
    if len(data) != task["end"] - task["start"]:
        raise OSError(errno.EIO, "the file became shorter while the run was going on")
    return data


def _run_shard(plugin_name: str, task: dict) -> dict:
    """One shard on a worker: read, analyze, write the part (or return it)."""
    from distributed import get_worker

    worker = get_worker()
    plugin = worker.plugins[plugin_name]
    started = time.monotonic()
    result = {"id": task["id"], "worker": worker.address}
    data = task.get("data")
    if data is None:
        try:
            data = _read_shard(task)
        except OSError as e:
            result["error"] = f"{task['path']}: {e.strerror or e}"
            return result
    try:
        chars = len(data.decode("utf-8"))
    except UnicodeDecodeError as e:
        result["error"] = (
            f"{task['path']}: not UTF-8 text (byte {task['start'] + e.start}); "
            "convert it first, e.g. with iconv -f CP949 -t UTF-8"
        )
        return result
    with plugin.lock:
        out, lines = plugin.analyzer._format_lines(
            data, task["format"], task["first_line"], task["final"], plugin.threads, task["dependency"]
        )
    result.update(lines=lines, chars=chars, bytes=len(out))
    if task.get("part"):
        result["written"] = _write_once(task["part"], out)
    else:
        result["output"] = out
    result["seconds"] = time.monotonic() - started
    return result


# ---------------------------------------------------------------- client side


def _parse_size(value) -> int:
    if isinstance(value, int):
        size = value
    else:
        from dask.utils import parse_bytes

        size = int(parse_bytes(str(value)))
    if size < 1:
        raise ValueError(f"shard_size must be at least one byte, not {value!r}")
    return size


def _check_writable(out_dir: str) -> None:
    try:
        os.makedirs(out_dir, exist_ok=True)
        fd, probe = tempfile.mkstemp(prefix=".write-test-", dir=out_dir)
        os.close(fd)
        os.unlink(probe)
    except OSError as e:
        raise OSError(e.errno, f"cannot write to the output folder {out_dir}: {e.strerror or e}") from None


def _count_lines(path: str, start: int, end: int, format: str) -> int:
    """Lines of a byte range as the analysis counts them (a line of more than the
    engine's piece length counts once per piece)."""
    from . import _pramek

    total = 0
    with open(path, "rb") as f:
        f.seek(start)
        left = end - start
        carry = b""
        while left > 0:
            block = f.read(min(left, 8 << 20))
            if not block:
                break
            left -= len(block)
            block = carry + block
            cut = block.rfind(b"\n") + 1
            carry = block[cut:]
            total += _pramek._count_lines(block[:cut], format)
        total += _pramek._count_lines(carry, format)
    return total


def _cut(path: str, size: int, shard_size: int) -> tuple[int, list[tuple[int, int]]]:
    """Byte-order-mark length and shard ranges, each ending just after a line end (or
    at the end of the file). An empty input is one empty shard, so that it still gets
    its result file."""
    with open(path, "rb") as f:
        bom = 3 if f.read(3) == b"\xef\xbb\xbf" else 0
        ranges = []
        start = bom
        while start < size:
            end = start + shard_size
            if end >= size:
                end = size
            else:
                f.seek(end - 1)
                while True:
                    block = f.read(1 << 16)
                    if not block:
                        end = size
                        break
                    nl = block.find(b"\n")
                    if nl >= 0:
                        end += nl
                        break
                    end += len(block)
                end = min(end, size)
            ranges.append((start, end))
            start = end
        if not ranges:
            ranges.append((bom, bom))
    return bom, ranges


def _output_name(path: str) -> str:
    return os.path.basename(path) + ".tag"


class _Manifest:
    """What is done, as a journal: a header naming the plan, then one line per finished
    shard or merged output, appended as it happens (a line cut short by a crash is
    ignored). Compacted at the end of a run."""

    def __init__(self, run_dir: str, plan_id: str):
        self.path = os.path.join(run_dir, _MANIFEST)
        self.plan = plan_id
        self.done: dict[str, dict] = {}
        self.merged: dict[str, dict] = {}
        try:
            with open(self.path, encoding="utf-8") as f:
                header = json.loads(f.readline() or "null")
                if isinstance(header, dict) and header.get("version") == _MANIFEST_VERSION \
                        and header.get("plan") == plan_id:
                    for line in f:
                        try:
                            entry = json.loads(line)
                        except ValueError:
                            continue
                        if "done" in entry:
                            self.done[entry.pop("done")] = entry
                        elif "merged" in entry:
                            self.merged[entry.pop("merged")] = entry
        except (OSError, ValueError):
            pass
        self._file = None
        self.compact()

    def _append(self, entry: dict) -> None:
        self._file.write(json.dumps(entry) + "\n")
        self._file.flush()

    def record_done(self, task_id: str, entry: dict) -> None:
        self.done[task_id] = entry
        self._append(dict(entry, done=task_id))

    def record_merged(self, output: str, entry: dict) -> None:
        self.merged[output] = entry
        self._append(dict(entry, merged=output))

    def compact(self) -> None:
        if self._file is not None:
            self._file.close()
        tmp = f"{self.path}.{uuid.uuid4().hex}.tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            f.write(json.dumps({"version": _MANIFEST_VERSION, "plan": self.plan}) + "\n")
            for output, entry in self.merged.items():
                f.write(json.dumps(dict(entry, merged=output)) + "\n")
            for task_id, entry in self.done.items():
                f.write(json.dumps(dict(entry, done=task_id)) + "\n")
            f.flush()
            os.fsync(f.fileno())
        os.replace(tmp, self.path)
        self._file = open(self.path, "a", encoding="utf-8")

    def close(self) -> None:
        self.compact()
        self._file.close()


def _clean_parts(parts_dir: str, plan_id: str) -> None:
    for entry in os.listdir(parts_dir):
        if entry.startswith(".tmp-") or not entry.startswith(plan_id + "-"):
            try:
                os.unlink(os.path.join(parts_dir, entry))
            except OSError:
                pass


def _merge(target: str, bom: int, parts: list[str]) -> None:
    fd, tmp = tempfile.mkstemp(prefix=".merge-", dir=os.path.dirname(target))
    try:
        with os.fdopen(fd, "wb") as out:
            if bom:
                out.write(b"\xef\xbb\xbf")
            for part in parts:
                with open(part, "rb") as f:
                    while block := f.read(8 << 20):
                        out.write(block)
            out.flush()
            os.fsync(out.fileno())
        os.chmod(tmp, 0o666 & ~_umask())
        os.replace(tmp, target)
    except BaseException:
        os.unlink(tmp)
        raise


def _umask() -> int:
    mask = os.umask(0)
    os.umask(mask)
    return mask


def _has_plugin(dask_scheduler=None, name=None) -> bool:
    return name in getattr(dask_scheduler, "worker_plugins", {})


def _register(client, plugin) -> None:
    # Registering again would make every worker's analyzer anew; the name stands for
    # the options, so a plugin the scheduler has is the one wanted.
    try:
        if client.run_on_scheduler(_has_plugin, name=plugin.name):
            return
    except Exception:
        pass
    # Newer distributed releases renamed the calls.
    legacy = hasattr(client, "register_worker_plugin")
    try:
        if legacy:
            client.register_worker_plugin(plugin, name=plugin.name)
        else:
            client.register_plugin(plugin, name=plugin.name)
    except BaseException:
        # A plugin whose analyzer cannot be made is not kept for workers to come.
        try:
            if legacy:
                client.unregister_worker_plugin(plugin.name)
            else:
                client.unregister_plugin(plugin.name)
        except Exception:
            pass
        raise


def analyze_files(
    client,
    inputs: Iterable[str | os.PathLike],
    out_dir: str | os.PathLike,
    format: str = "native",
    *,
    shard_size: int | str | None = None,
    config: str | os.PathLike | None = None,
    dict_dir: str | os.PathLike | None = None,
    dependency: bool = False,
    shared_fs: bool = True,
    retries: int = 2,
    keep_parts: bool = False,
    **options: Any,
) -> Summary:
    """Analyzes UTF-8 text files on the cluster behind `client`.

    Writes ``out_dir/NAME.tag`` for every input ``NAME`` in `format` ("native", "json" or
    "conllu"), identical to what ``pramek analyze`` writes for it with the same options.
    `options` are configuration keys as for :class:`pramek.Analyzer` (``TAG_STYLE=1``);
    `config` and `dict_dir` must name paths valid on every worker. `dependency` adds the
    dependency analysis as ``pramek analyze --dependency`` does. Files larger than
    `shard_size` (bytes, or a text such as ``"4MB"``) are cut at line ends into shards;
    by default the inputs are cut into about 64 shards of 256 KiB to 8 MiB.

    With `shared_fs` (the default) workers read their shards from and write their
    parts into `out_dir` themselves, so inputs and `out_dir` must be on a file system
    every worker sees at the same path. Without it the client reads each shard, sends
    it to a worker and writes the part it gets back: no shared files, more traffic.

    A shard that cannot be read, and a file that is not UTF-8, is reported in the
    summary's ``failures`` and the run goes on; an `out_dir` that cannot be written
    raises ``OSError`` before any work starts, and an analyzer that cannot be made on
    the workers raises the analyzer's error. Rerunning the same call after a crash
    analyzes only the shards the manifest does not record as done.
    """
    if format not in FORMATS:
        raise ValueError(f"format must be one of {', '.join(FORMATS)}, not {format!r}")
    if shard_size is not None:
        _parse_size(shard_size)
    if dependency and format == "native":
        options = dict(options, FILE_OUT_STYLE=4)
    started = time.monotonic()
    out_dir = os.path.abspath(os.fspath(out_dir))
    config = os.path.abspath(os.fspath(config)) if config is not None else None
    dict_dir = os.path.abspath(os.fspath(dict_dir)) if dict_dir is not None else None
    if isinstance(inputs, (str, bytes, os.PathLike)):
        inputs = [inputs]
    paths = [os.path.abspath(os.fsdecode(raw)) for raw in inputs]
    names: dict[str, str] = {}
    for path in paths:
        name = _output_name(path)
        if name in names:
            raise ValueError(f"{names[name]} and {path} would both write {os.path.join(out_dir, name)}")
        names[name] = path
    _check_writable(out_dir)
    if shard_size is None:
        total = sum(os.path.getsize(p) for p in paths if os.path.isfile(p))
        size_limit = min(MAX_AUTO_SHARD, max(MIN_AUTO_SHARD, total // AUTO_SHARDS))
    else:
        size_limit = _parse_size(shard_size)

    summary = Summary()
    files = []
    for path in paths:
        name = _output_name(path)
        try:
            st = os.stat(path)
            with open(path, "rb") as f:
                if f.read(1) == b"\xff":
                    summary.failures.append(f"{path}: UTF-16 text; convert it to UTF-8 first")
                    continue
            bom, ranges = _cut(path, st.st_size, size_limit)
        except OSError as e:
            summary.failures.append(f"{path}: {e.strerror or e}")
            continue
        files.append({"path": path, "size": st.st_size, "mtime": st.st_mtime_ns, "bom": bom,
                      "ranges": ranges, "output": os.path.join(out_dir, name)})

    plan = json.dumps({"format": format, "dependency": dependency, "options": sorted((k, str(v)) for k, v in options.items()),
                       "config": config, "dict_dir": dict_dir, "shard_size": size_limit,
                       "files": [(f["path"], f["size"], f["mtime"]) for f in files]})
    plan_id = hashlib.sha256(plan.encode()).hexdigest()[:20]
    run_dir = os.path.join(out_dir, _RUN_DIR)
    parts_dir = os.path.join(run_dir, "parts")
    os.makedirs(parts_dir, exist_ok=True)
    manifest = _Manifest(run_dir, plan_id)
    # Parts of other plans (changed inputs or options) are stale, and so are the
    # temporaries of writers that died.
    _clean_parts(parts_dir, plan_id)

    tasks = []
    for fi, f in enumerate(files):
        f["tasks"] = []
        merged = manifest.merged.get(f["output"])
        if merged is not None and os.path.exists(f["output"]) and os.path.getsize(f["output"]) == merged["bytes"]:
            summary.resumed += len(f["ranges"])
            summary.shards += len(f["ranges"])
            summary.lines += merged["lines"]
            summary.characters += merged["chars"]
            summary.outputs.append(f["output"])
            f["tasks"] = None
            continue
        first_line = 1
        for si, (start, end) in enumerate(f["ranges"]):
            task_id = f"{fi}-{si}"
            lines = _count_lines(f["path"], start, end, format) if format != "native" else 0
            task = {"id": task_id, "path": f["path"], "start": start, "end": end,
                    "first_line": first_line, "final": si == len(f["ranges"]) - 1,
                    "format": format, "dependency": dependency, "part": os.path.join(parts_dir, f"{plan_id}-{task_id}.part")}
            first_line += lines
            f["tasks"].append(task)
            summary.shards += 1
            done = manifest.done.get(task_id)
            if done is not None and os.path.exists(task["part"]) and os.path.getsize(task["part"]) == done["bytes"]:
                summary.resumed += 1
                continue
            tasks.append(task)

    results: dict[str, dict] = dict(manifest.done)
    plugin_name = _plugin_name(config, dict_dir, options)
    if tasks:
        _register(client, _plugin_class()(plugin_name, config, dict_dir, options))
        _run_tasks(client, plugin_name, tasks, shared_fs, retries, run_dir, manifest, results, summary)

    for f in files:
        if f["tasks"] is None:
            continue
        ids = [t["id"] for t in f["tasks"]]
        if not all(i in results for i in ids):
            continue
        try:
            _merge(f["output"], f["bom"], [t["part"] for t in f["tasks"]])
        except OSError as e:
            summary.failures.append(f"{f['output']}: {e.strerror or e}")
            continue
        lines = sum(results[i]["lines"] for i in ids)
        chars = sum(results[i]["chars"] for i in ids)
        summary.lines += lines
        summary.characters += chars
        summary.outputs.append(f["output"])
        manifest.record_merged(f["output"], {"bytes": os.path.getsize(f["output"]), "lines": lines, "chars": chars})
        if not keep_parts:
            for t in f["tasks"]:
                manifest.done.pop(t["id"], None)
                try:
                    os.unlink(t["part"])
                except OSError:
                    pass
    manifest.close()
    _clean_parts(parts_dir, plan_id)
    summary.seconds = time.monotonic() - started
    return summary


def _run_tasks(client, plugin_name, tasks, shared_fs, retries, run_dir, manifest, results, summary):
    from distributed import as_completed

    token = uuid.uuid4().hex[:8]
    workers = max(1, sum(client.nthreads().values()))
    # Bounded in-flight tasks: without a shared file system each one carries its text.
    window = max(2 * workers, 4) if not shared_fs else len(tasks)
    pending = iter(tasks)
    by_key = {}

    def submit(task):
        sent = task if shared_fs else dict(task, data=_read_shard(task), part=None)
        future = client.submit(_run_shard, plugin_name, sent, key=f"pramek-shard-{token}-{task['id']}",
                               retries=retries, pure=False)
        by_key[future.key] = task
        return future

    def submit_next(queue):
        for task in pending:
            try:
                queue.add(submit(task))
                return
            except OSError as e:
                summary.failures.append(f"{task['path']}: {e.strerror or e}")

    queue = as_completed()
    for _ in range(window):
        submit_next(queue)
    for future in queue:
        task = by_key.pop(future.key)
        try:
            result = future.result()
        except Exception as e:  # KilledWorker after repeated deaths, or the task's own error
            summary.failures.append(f"{task['path']} (bytes {task['start']}-{task['end']}): {type(e).__name__}: {e}")
            result = None
        finally:
            future.release()
        if result is not None:
            if "error" in result:
                summary.failures.append(result["error"])
            else:
                if "output" in result:
                    _write_once(task["part"], result.pop("output"))
                entry = {k: result[k] for k in ("lines", "chars", "bytes", "seconds")}
                results[task["id"]] = entry
                manifest.record_done(task["id"], entry)
                summary.done += 1
        submit_next(queue)


# ---------------------------------------------------------------- command


def _option_pair(text: str) -> tuple[str, str]:
    key, sep, value = text.partition("=")
    if not sep or not key:
        raise argparse.ArgumentTypeError(f"expected KEY=VALUE, not {text!r}")
    return key, value


def main(argv: Sequence[str] | None = None) -> int:
    parser = argparse.ArgumentParser(
        prog="python -m pramek.dask",
        description="Analyze UTF-8 text files on a Dask cluster; writes OUT/NAME.tag for each FILE.")
    where = parser.add_mutually_exclusive_group(required=True)
    where.add_argument("--scheduler", metavar="ADDRESS", help="scheduler to use, e.g. tcp://host:8786")
    where.add_argument("--local", metavar="N", type=int, help="start a cluster of N worker processes here")
    parser.add_argument("--out", required=True, metavar="DIR", help="folder for the results")
    parser.add_argument("--format", choices=FORMATS, default="native")
    parser.add_argument("--dependency", action="store_true", help="add the dependency analysis")
    parser.add_argument("--shard-size", metavar="BYTES",
                        help="largest shard of a file, e.g. 4MB (default: about 64 shards in all, 256 KiB to 8 MiB each)")
    parser.add_argument("--config", help="configuration file (a path valid on every worker)")
    parser.add_argument("--dict-dir", help="dictionary folder (a path valid on every worker)")
    parser.add_argument("--set", dest="options", action="append", default=[], type=_option_pair,
                        metavar="KEY=VALUE", help="a configuration setting; may be repeated")
    parser.add_argument("--no-shared-fs", action="store_true",
                        help="send the text to the workers and their results back instead of sharing files")
    parser.add_argument("files", nargs="+", metavar="FILE")
    args = parser.parse_args(argv)

    from distributed import Client, LocalCluster

    cluster = None
    try:
        if args.local is not None:
            if args.local < 1:
                parser.error("--local needs at least one worker")
            cluster = LocalCluster(n_workers=args.local, threads_per_worker=1, processes=True,
                                   host="127.0.0.1", dashboard_address=None)
            client = Client(cluster)
        else:
            client = Client(args.scheduler)
        with client:
            summary = analyze_files(client, args.files, args.out, args.format, shard_size=args.shard_size,
                                    config=args.config, dict_dir=args.dict_dir, dependency=args.dependency,
                                    shared_fs=not args.no_shared_fs, **dict(args.options))
    except (OSError, ValueError) as e:
        print(f"pramek.dask: {e}", file=sys.stderr)
        return 1
    except Exception as e:
        if type(e).__name__ == "Error" and type(e).__module__.startswith("pramek"):
            print(f"pramek.dask: {e}", file=sys.stderr)
            return 1
        raise
    finally:
        if cluster is not None:
            cluster.close()
    print(summary)
    return 1 if summary.failures else 0


if __name__ == "__main__":
    # Run through the package's module, so that the functions the workers receive are
    # found there by name and not in this script.
    from pramek import dask as _module

    sys.exit(_module.main())
