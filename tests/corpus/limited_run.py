"""A program run as the corpus checks run qd-inspect: in a child limited in
memory, without a core file, stopped after a time of the processor's. CPU
time, not wall time, is what counts: a machine loaded by other work slows a
child down without making it fail; a child that waits without working is
still stopped after many times as long by the clock."""
import os
import resource
import signal
import subprocess
import tempfile
import time

# How many times its CPU time a child may take by the clock.
WALL_TIME_FACTOR = 10


def run_limited(arguments, seconds, memory_bytes):
    """(exit status or minus the signal, CPU seconds taken, timed out, stdout)."""

    def limit_child():
        resource.setrlimit(resource.RLIMIT_AS, (memory_bytes, memory_bytes))
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        resource.setrlimit(resource.RLIMIT_CPU, (seconds, seconds + 1))

    with tempfile.TemporaryFile() as output:
        child = subprocess.Popen(arguments, stdout=output, stderr=subprocess.DEVNULL, preexec_fn=limit_child)
        deadline = time.monotonic() + seconds * WALL_TIME_FACTOR
        timed_out = False
        while True:
            pid, status, usage = os.wait4(child.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() > deadline:
                child.kill()
                pid, status, usage = os.wait4(child.pid, 0)
                timed_out = True
                break
            time.sleep(0.005)
        # Popen must not wait for a child already reaped.
        child.returncode = os.waitstatus_to_exitcode(status)
        taken = usage.ru_utime + usage.ru_stime
        if child.returncode in (-signal.SIGXCPU, -signal.SIGKILL) and taken >= seconds:
            timed_out = True
        output.seek(0)
        return child.returncode, taken, timed_out, output.read().decode("utf-8", "replace")
