"""Checks that Wine fetches over HTTPS in the project's prefix: a loopback
TLS server with a certificate from a throw-away authority, trusted in the
prefix for the check only, and a fetch through Windows' own HTTP client.
Without Wine's TLS library every https feed would be skipped, silently.

The same text is fetched over plain HTTP and then over HTTPS, so that a
failure of TLS itself is told from one of Wine or the prefix. The fetches
write their own results (the status and the text, or the error caught) into
a file, and the check is judged by that file alone: a Wine
process may print client errors as it ends (its server connection torn down
while a thread of it still talks), and its exit code then says nothing of
the fetch.

Usage: tls_check.py WINE...  (the command that runs a Windows program in the
prefix). Exits 0 when the fetch gave the served text; else names what failed.
"""
import pathlib
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "support"))
import tls_certificates  # noqa: E402
from feed_server import FeedServer  # noqa: E402

FETCH = """var args = WScript.Arguments, lines = [];
for (var i = 0; i + 1 < args.length; i++) {
  try {
    var request = new ActiveXObject("Microsoft.XMLHTTP");
    request.open("GET", args(i), false);
    request.send();
    lines.push(request.status + " " + request.responseText);
  } catch (e) {
    lines.push("error " + (e.number >>> 0).toString(16));
  }
}
var file = new ActiveXObject("Scripting.FileSystemObject").CreateTextFile(args(args.length - 1), true);
file.Write(lines.join("\\n"));
file.Close();
"""
TEXT = "kiv tls check"
EXPECTED = "200 " + TEXT
INVALID_CERTIFICATE = "error 800c0019"   # the script host's INET_E_INVALID_CERTIFICATE


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


def reason(results, returncode, printed):
    """What failed, in words, from the fetches' own results: the same text
    over plain HTTP, then over HTTPS."""
    if len(results) != 2:
        return ("the fetch left no result: Wine's script host did not run it (exit %d; Wine printed %r)"
                % (returncode, printed[-2000:]))
    plain, secure = results
    if plain != EXPECTED:
        return "not even plain HTTP works in the prefix (%s)" % plain[:200]
    if secure == INVALID_CERTIFICATE:
        return "the server's certificate was refused: the test authority is not trusted in the prefix"
    if secure.startswith("error "):
        return ("plain HTTP works but HTTPS does not (%s): is GnuTLS of Wine's architecture installed?"
                % secure)
    return "the server's answer came back wrong: %r, not %r" % (secure[:200], EXPECTED)


def check(wine, certificate=lambda authority: authority.issue("server")):
    """None when Wine fetched the served text over HTTPS, else the address
    and what failed. `certificate` gives the HTTPS server's TLS context from
    the trusted authority."""
    with tempfile.TemporaryDirectory(prefix="kiv-tls-") as folder:
        folder = pathlib.Path(folder)
        script, result_file = folder / "fetch.js", folder / "result.txt"
        script.write_text(FETCH)
        with tls_certificates.test_authority(wine) as authority, FeedServer() as plain, \
                FeedServer(tls=certificate(authority)) as secure:
            urls = [plain.serve("/check", TEXT), secure.serve("/check", TEXT)]
            # Into a file, not a pipe: Wine's services may inherit it.
            with open(folder / "output.txt", "w+b") as output:
                completed = subprocess.run(
                    wine + ["cscript", "//nologo", windows_path(script)] + urls + [windows_path(result_file)],
                    stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT, timeout=120)
                output.seek(0)
                printed = output.read().decode("utf-8", "replace").strip()
            results = result_file.read_text("latin-1").split("\n") if result_file.exists() else []
    if results == [EXPECTED, EXPECTED]:
        return None
    return "%s: %s" % (urls[1], reason(results, completed.returncode, printed))


def main():
    failure = check(sys.argv[1:] or ["wine"])
    if failure:
        sys.stderr.write("tls check: Wine could not fetch over HTTPS from %s\n" % failure)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
