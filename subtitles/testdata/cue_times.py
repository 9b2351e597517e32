"""Prints the start and end of every cue of a subtitle file, as read by the
independent python "srt" or "webvtt" parser: one cue a line, seconds with
three decimals, tab-separated."""
import sys


def srt_times(path):
    import srt
    with open(path, encoding="utf-8") as handle:
        for cue in srt.parse(handle.read()):
            yield cue.start.total_seconds(), cue.end.total_seconds()


def vtt_times(path):
    import webvtt
    for caption in webvtt.read(path):
        yield caption.start_in_seconds, caption.end_in_seconds


def main():
    kind, path = sys.argv[1], sys.argv[2]
    times = srt_times(path) if kind == "srt" else vtt_times(path)
    for start, end in times:
        print("%.3f\t%.3f" % (start, end))


main()
