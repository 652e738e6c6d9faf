#!/usr/bin/env python3
"""Measures the client on a site of many cameras (scripts/bench-site runs it; not a test).

For each generation and size, the stand-in server (omscenarioserver --site N) serves N cameras,
N/10 screens, N/20 groups of 16 cameras and N/10 commands; the real omclient starts on it under an
X server of its own, in a temporary home with a profile pointing at it, while freezeprobe pings
its window every 50 ms. After the documents and a quiet spell the server drops the control
channel and the client reconnects and reloads. Printed per run:
  documents done   from the client's start to the end of its last busy spell (a ping answered
                   more than 100 ms late) that follows the last document request; in brackets,
                   from that request
  peak memory      VmHWM at the end of the run
  longest freeze   the longest wait of a ping, from start until the drop
  after the drop   the first request the client sends after the drop / the longest wait of a
                   ping from the drop until the reload has been quiet for 5 s (at most 90 s)
  CPU 60 s         user and system time of the client in its first 60 s
  idle CPU         the share of one core the client takes over 20 s with nothing happening
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

DOCUMENTS = ("/cameras", "/groups", "/screens", "/exturls")


class Lines:
    """Reads a process's output in a thread, each line with the moment it came."""

    def __init__(self, stream):
        self.lines = []
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self.read, args=(stream,), daemon=True)
        self.thread.start()

    def read(self, stream):
        for raw in stream:
            with self.lock:
                self.lines.append((time.monotonic(), raw.decode(errors="replace").strip()))

    def snapshot(self):
        with self.lock:
            return list(self.lines)


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def peak_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def wait_for(predicate, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(0.1)
    return False


def pings(probe):
    """(answered at, waited s) of each ping."""
    out = []
    for at, line in probe.snapshot():
        words = line.split()
        if len(words) == 2 and words[0].isdigit():
            out.append((at, int(words[1]) / 1000))
    return out


def busy_end(replies, since, quiet=2.0):
    """The end of the chain of busy spells that starts at since, spells at most quiet apart."""
    end = since
    for at, waited in sorted(replies):
        start = at - waited
        if at < since or waited < 0.1:
            continue
        if start > end + quiet:
            break
        end = max(end, at)
    return end


def run(args, generation, cameras, port):
    home = tempfile.mkdtemp(prefix="omsite-")
    build = args.build
    server = subprocess.Popen(
        [f"{build}/tests/omscenarioserver", "--port", str(port), "--generation", generation,
         "--site", str(cameras), "--keep-alives"],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    served = Lines(server.stdout)
    client = probe = None
    try:
        if not wait_for(lambda: any(l.startswith("ready") for _, l in served.snapshot()), 60):
            raise RuntimeError("the server did not start")
        subprocess.run([f"{build}/omdemoprofile", "--home", home, "--url", f"http://127.0.0.1:{port}"],
                       check=True, stdout=subprocess.DEVNULL)
        env = dict(os.environ, HOME=home, DISPLAY=args.display, QT_QPA_PLATFORM="xcb",
                   XDG_RUNTIME_DIR=home, SDL_AUDIODRIVER="dummy")
        env.pop("QT_LOGGING_RULES", None)
        start = time.monotonic()
        client = subprocess.Popen([f"{build}/omclient", "--profile", "Demo"], env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        probe = subprocess.Popen([args.probe, str(client.pid)], env=dict(os.environ, DISPLAY=args.display),
                                 stdout=subprocess.PIPE)
        pinged = Lines(probe.stdout)

        def documents(before):
            return [at for at, line in served.snapshot()
                    if " http GET " in line and line.endswith(DOCUMENTS) and at < before]

        wait_for(lambda: time.monotonic() - start >= 60 or client.poll() is not None, 70)
        cpu60 = cpu_seconds(client.pid)
        requests = documents(time.monotonic())
        last_request = max(requests) if requests else start
        done = busy_end(pings(pinged), last_request)
        # Idle: 20 s from 5 s after the documents are done, at the earliest at 60 s.
        idle_start = max(time.monotonic(), done + 5)
        wait_for(lambda: time.monotonic() >= idle_start, 120)
        cpu_before = cpu_seconds(client.pid)
        time.sleep(20)
        idle = (cpu_seconds(client.pid) - cpu_before) / 20 * 100
        steady = max([w for at, w in pings(pinged) if at >= start], default=0)

        dropped = time.monotonic()
        server.stdin.write(b"drop\n")
        server.stdin.flush()

        def settled():
            now = time.monotonic()
            if now - dropped > 90:
                return True
            again = [at for at, line in served.snapshot() if at > dropped and (" http " in line or " login" in line)]
            return bool(again) and now - max(again) > 5 and now - busy_end(pings(pinged), max(again)) > 5

        wait_for(settled, 100)
        again = [at for at, line in served.snapshot() if at > dropped and (" http " in line or " login" in line)]
        first_request = (min(again) - dropped) if again else float("nan")
        after = max([w for at, w in pings(pinged) if at > dropped], default=0)
        peak = peak_mb(client.pid)
        if args.log:
            with open(args.log, "a") as log:
                log.write(f"# {generation} {cameras}: client started at 0, drop at {dropped - start:.1f} s\n")
                events = [(at - start, f"server: {line}") for at, line in served.snapshot()
                          if " http " in line or " login" in line or " drop" in line]
                events += [(at - waited - start, f"busy for {waited:.2f} s")
                           for at, waited in pings(pinged) if waited >= 0.2]
                for at, what in sorted(events):
                    log.write(f"{at:8.2f} {what}\n")
        return dict(done=done - start, after_request=done - last_request, peak=peak, steady=steady,
                    first=first_request, after=after, cpu60=cpu60, idle=idle)
    finally:
        for process in (probe, client, server):
            if process:
                stop(process)
        shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--display", required=True)
    parser.add_argument("--port", type=int, default=20500)
    parser.add_argument("--sizes", default="1000,10000,50000")
    parser.add_argument("--generations", default="v1.2,v1")
    parser.add_argument("--log", help="a file to which each run's requests and busy spells are added")
    args = parser.parse_args()
    with open("/proc/loadavg") as f:
        print("load before:", f.read().strip(), flush=True)
    print("| generation | cameras | documents done after start | peak memory | longest freeze, start "
          "| after the drop: first request / longest freeze | CPU of the first 60 s | idle CPU |")
    print("|---|---|---|---|---|---|---|---|", flush=True)
    port = args.port
    for generation in args.generations.split(","):
        for cameras in (int(size) for size in args.sizes.split(",")):
            try:
                r = run(args, generation, cameras, port)
                print(f"| {generation} | {cameras:,} | {r['done']:.1f} s ({r['after_request']:.1f} s) "
                      f"| {r['peak']:.0f} MB | {r['steady']:.2f} s | {r['first']:.2f} s / {r['after']:.2f} s "
                      f"| {r['cpu60']:.1f} s | {r['idle']:.1f} % |", flush=True)
            except Exception as error:  # one failed run does not end the others
                print(f"| {generation} | {cameras:,} | failed: {error} |", flush=True)
            port += 2
    with open("/proc/loadavg") as f:
        print("load after:", f.read().strip(), flush=True)


if __name__ == "__main__":
    sys.exit(main())
