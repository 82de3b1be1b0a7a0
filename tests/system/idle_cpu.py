"""Measures the CPU time a waiting process uses: the sum over its threads of
the time on a CPU (/proc/PID/task/*/schedstat, nanoseconds) across SECONDS.

  idle_cpu.py PID SECONDS MAXPERCENT

Prints the share of one core used and exits 0 when it is below MAXPERCENT.
"""
import glob
import sys
import time


def oncpu(pid):
    total = 0
    for f in glob.glob("/proc/%d/task/*/schedstat" % pid):
        try:
            with open(f) as s:
                total += int(s.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass  # a thread that ended meanwhile
    return total


def main(argv):
    pid, seconds, limit = int(argv[1]), float(argv[2]), float(argv[3])
    before = oncpu(pid)
    t0 = time.monotonic()
    time.sleep(seconds)
    used = oncpu(pid) - before
    share = 100.0 * used / 1e9 / (time.monotonic() - t0)
    print("%.3f %% of a core over %.0f s (limit %.2f %%)" % (share, seconds, limit))
    return 0 if share < limit else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
