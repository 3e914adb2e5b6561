"""A program run as the corpus checks run qd-inspect: in a child limited in
memory, without a core file, stopped after a time."""
import resource
import subprocess
import tempfile
import time


def run_limited(arguments, seconds, memory_bytes):
    """(exit status or minus the signal, seconds taken, timed out, stdout)."""

    def limit_child():
        resource.setrlimit(resource.RLIMIT_AS, (memory_bytes, memory_bytes))
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

    with tempfile.TemporaryFile() as output:
        start = time.monotonic()
        child = subprocess.Popen(arguments, stdout=output, stderr=subprocess.DEVNULL, preexec_fn=limit_child)
        timed_out = False
        try:
            child.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            timed_out = True
            child.kill()
            child.wait()
        taken = time.monotonic() - start
        output.seek(0)
        return child.returncode, taken, timed_out, output.read().decode("utf-8", "replace")
