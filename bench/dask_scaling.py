#!/usr/bin/python3
"""Scaling of the Dask scale-out against the pramek command on one machine.

Makes a corpus of at least MEGABYTES (default 50) by repeating the sentences of the
dev sets in ../shared/data, then analyzes it
  - with pramek.dask.analyze_files on a LocalCluster of 1, 2, 4 and 8 worker processes
    (one thread each, processes=True, on 127.0.0.1), and
  - with `pramek analyze -j N` for the same N,
and prints characters per second, the speed-up over one worker, and the memory of each
worker process: its peak proportional set size (shared pages divided among the
processes that map them, so the shared-memory dictionaries count once per machine)
and its peak resident size (which counts them in full in every process), beside the
worker's Pss before its analyzer was made (Python and Dask alone) and the size of the
shared-memory regions it maps. The analysis
cache is off, as in throughput.sh, so that repeated sentences cost as much as new ones.
Every merged Dask result is compared byte for byte with the command's.

usage: /usr/bin/python3 bench/dask_scaling.py [--build build] [--megabytes 50]
                                             [--workers 1,2,4,8] [--data ../shared/data]
"""

import argparse
import glob
import os
import subprocess
import sys
import tempfile
import threading
import time


def dev_sentences(data):
    lines = []
    files = sorted(glob.glob(os.path.join(data, "corpora", "*", "*-dev.conllu")))
    kaist = os.path.join(data, "corpora", "kaist")
    try:
        with open(os.path.join(kaist, "ud-dev-docs.txt"), encoding="utf-8") as f:
            files += [os.path.join(kaist, name.strip() + ".conllu") for name in f if name.strip()]
    except OSError:
        pass
    for path in files:
        try:
            with open(path, encoding="utf-8") as f:
                lines += [l[9:].rstrip("\n") for l in f if l.startswith("# text = ")]
        except OSError:
            pass
    if not lines:
        sys.exit(f"no dev sentences found under {data}")
    return lines, files


def make_corpus(path, lines, megabytes):
    target = int(megabytes * 1_000_000)
    written = 0
    block = ("\n".join(lines) + "\n").encode("utf-8")
    with open(path, "wb") as f:
        while written < target:
            f.write(block)
            written += len(block)
    with open(path, encoding="utf-8") as f:
        return written, len(f.read())


def pss_kib(pid):
    values = {}
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                key, _, rest = line.partition(":")
                if key in ("Pss", "Rss"):
                    values[key] = int(rest.split()[0])
    except OSError:
        pass
    return values.get("Pss", 0), values.get("Rss", 0)


def shared_memory_kib(pid):
    """Size of the named shared-memory regions (the dictionaries) a process maps."""
    total = 0
    try:
        with open(f"/proc/{pid}/maps") as f:
            for line in f:
                if "/dev/shm/" in line:
                    start, end = (int(x, 16) for x in line.split()[0].split("-"))
                    total += end - start
    except OSError:
        pass
    return total // 1024


class Sampler(threading.Thread):
    """Peak Pss and Rss of each of a set of processes, sampled every 0.2 s."""

    def __init__(self, pids):
        super().__init__(daemon=True)
        self.pids = list(pids)
        self.peak = {pid: (0, 0) for pid in self.pids}
        self.stop = threading.Event()

    def run(self):
        while not self.stop.wait(0.2):
            for pid in self.pids:
                pss, rss = pss_kib(pid)
                old = self.peak[pid]
                self.peak[pid] = (max(old[0], pss), max(old[1], rss))


def run_command(pramek, config, jobs, corpus, out):
    timing = out + ".time"
    subprocess.run(["/usr/bin/time", "-f", "%e %M", "-o", timing, pramek, "--config", config,
                    "--set", "cache=0", "analyze", "-j", str(jobs), "--progress", "never",
                    "-o", out, corpus], check=True)
    with open(timing) as f:
        wall, rss = f.read().split()[-2:]
    return float(wall), int(rss)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(here)
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default=os.path.join(root, "build"))
    ap.add_argument("--data", default=os.environ.get("PRAMEK_DATA", os.path.join(root, "..", "shared", "data")))
    ap.add_argument("--megabytes", type=float, default=50)
    ap.add_argument("--workers", default="1,2,4,8")
    ap.add_argument("--shard-size", default=None, help="default: pramek.dask's own choice")
    args = ap.parse_args()
    sys.path.insert(0, os.path.join(args.build, "bindings", "python"))
    import pramek
    import pramek.dask
    from distributed import Client, LocalCluster

    pramek_cmd = os.path.join(args.build, "cli", "pramek")
    config = os.path.join(args.build, "dict", "vekcfg.txt")
    counts = [int(n) for n in args.workers.split(",")]

    work = tempfile.mkdtemp(prefix="pramek-dask-bench.")
    corpus = os.path.join(work, "corpus.txt")
    lines, files = dev_sentences(args.data)
    nbytes, nchars = make_corpus(corpus, lines, args.megabytes)
    print(f"corpus: {len(lines)} dev sentences from {len(files)} files, repeated to "
          f"{nbytes:,} bytes, {nchars:,} characters; {os.cpu_count()} cores; "
          f"load average before: {os.getloadavg()[0]:.1f}")

    rows = []
    for n in counts:
        started = time.monotonic()
        cluster = LocalCluster(n_workers=n, threads_per_worker=1, processes=True, host="127.0.0.1",
                               dashboard_address=None, memory_limit=0)
        client = Client(cluster)
        startup = time.monotonic() - started
        pids = list(client.run(os.getpid).values())
        idle = max(pss_kib(pid)[0] for pid in pids)
        out_dir = os.path.join(work, f"dask-{n}")
        sampler = Sampler(pids)
        sampler.start()
        summary = pramek.dask.analyze_files(client, [corpus], out_dir, shard_size=args.shard_size,
                                            config=config, cache=0)
        sampler.stop.set()
        sampler.join()
        shm = max(shared_memory_kib(pid) for pid in pids)
        client.close()
        cluster.close()
        if summary.failures:
            sys.exit("dask run failed: " + "; ".join(summary.failures))
        dask_s = summary.seconds
        cmd_out = os.path.join(work, f"cmd-{n}.tag")
        cmd_s, cmd_rss = run_command(pramek_cmd, config, n, corpus, cmd_out)
        same = subprocess.run(["cmp", "-s", cmd_out, summary.outputs[0]]).returncode == 0
        pss = [p for p, _ in sampler.peak.values()]
        rss = [r for _, r in sampler.peak.values()]
        rows.append((n, startup, dask_s, cmd_s, idle, max(pss), max(rss), shm, cmd_rss, same))
        print(f"  {n} workers: dask {dask_s:.1f} s (cluster start {startup:.1f} s), "
              f"command -j {n} {cmd_s:.1f} s, identical output: {same}", flush=True)
        os.unlink(cmd_out)
        for f in summary.outputs:
            os.unlink(f)

    base_dask, base_cmd = rows[0][2], rows[0][3]
    print()
    print("| workers | Dask s | Dask chars/s | speed-up | `analyze -j N` s | chars/s | speed-up "
          "| worker Pss idle / peak | worker peak RSS | dictionaries mapped (shared) | command peak RSS | same bytes |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|")
    for n, _, dask_s, cmd_s, idle, pss, rss, shm, cmd_rss, same in rows:
        print(f"| {n} | {dask_s:.1f} | {nchars / dask_s:,.0f} | {base_dask / dask_s:.2f} | {cmd_s:.1f} | "
              f"{nchars / cmd_s:,.0f} | {base_cmd / cmd_s:.2f} | {idle / 1024:.0f} / {pss / 1024:.0f} MiB | "
              f"{rss / 1024:.0f} MiB | {shm / 1024:.0f} MiB | {cmd_rss / 1024:.0f} MiB | {'yes' if same else 'NO'} |")
    print(f"load average after: {os.getloadavg()[0]:.1f}")
    subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    main()
