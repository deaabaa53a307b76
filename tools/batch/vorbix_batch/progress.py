"""The progress of a run: jobs done, running and left, with an estimate of the time left. On a
terminal one status line is redrawn every second; otherwise a line is written whenever the
counts change, at most every 10 seconds, so that a log gets it too."""
import sys
import threading
import time


def duration(seconds):
    seconds = int(seconds + 0.5)
    if seconds >= 3600:
        return "%dh%02dm" % (seconds // 3600, seconds % 3600 // 60)
    if seconds >= 60:
        return "%dm%02ds" % (seconds // 60, seconds % 60)
    return "%ds" % seconds


class Progress:
    def __init__(self, batch, names, stream=sys.stderr):
        self.batch, self.names, self.stream = batch, names, stream
        self.tty = stream.isatty()
        self.start = time.monotonic()
        self.done_at_start = self.counts()[0]
        self.stop_event = threading.Event()
        self.thread = threading.Thread(target=self.loop, daemon=True)

    def counts(self):
        """Jobs with a result, jobs running, jobs left."""
        done = running = 0
        for name in self.names:
            if self.batch.has_result(name):
                done += 1
            elif self.batch.is_running(name):
                running += 1
        return done, running, len(self.names) - done - running

    def line(self):
        done, running, left = self.counts()
        text = "%d done, %d running, %d left" % (done, running, left)
        finished_now = done - self.done_at_start
        if running + left == 0:
            return text + "; took %s" % duration(time.monotonic() - self.start)
        if finished_now > 0:
            rate = finished_now / (time.monotonic() - self.start)
            return text + "; about %s left" % duration((running + left) / rate)
        return text

    def loop(self):
        shown, shown_at = None, 0.0
        while not self.stop_event.wait(1.0):
            text = self.line()
            if self.tty:
                self.stream.write("\r" + text + "\x1b[K")
                self.stream.flush()
            elif text.split(";")[0] != shown and time.monotonic() - shown_at >= 10:
                print(text, file=self.stream, flush=True)
                shown, shown_at = text.split(";")[0], time.monotonic()

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stop_event.set()
        self.thread.join()
        print(("\r" if self.tty else "") + self.line() + ("\x1b[K" if self.tty else ""), file=self.stream, flush=True)
