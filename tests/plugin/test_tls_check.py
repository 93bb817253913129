"""The set-up's HTTPS check judged by the fetches' own results: real Wine
passes it, and fails it for the real reason (an untrusted certificate, a TLS
library it cannot load); a Wine that prints client errors and exits badly
after fetches that worked passes, and each failure is named."""
import stat
import sys
import textwrap

import pytest

import tls_certificates
from kivhost import SOURCE_DIR, WINE_RUN

sys.path.insert(0, str(SOURCE_DIR / "scripts"))
import tls_check  # noqa: E402

NOISE = "wine client error:128: sendmsg: ソケットでないものにソケット操作をしています"

# A stand-in for Wine: `reg` succeeds; `cscript` fetches the address itself
# and leaves the result that KIND asks for, then prints Wine's noise.
STAND_IN = "#!/usr/bin/python3\nNOISE = %r\n" % NOISE + textwrap.dedent('''\
    import ssl, sys, urllib.request
    kind = sys.argv[1]
    if sys.argv[2] != "cscript":
        sys.exit(0)
    plain, secure, result = sys.argv[-3], sys.argv[-2], sys.argv[-1][2:].replace("\\\\", "/")
    fetched = ["200 " + urllib.request.urlopen(url, context=ssl._create_unverified_context()).read().decode()
               for url in (plain, secure)]
    answers = {"fetched": fetched, "tls-library": [fetched[0], "error 800c0008"],
               "certificate": [fetched[0], "error 800c0019"], "no-network": ["error 800c0005", "error 800c0005"],
               "wrong-text": [fetched[0], "404 Not Found"]}
    if kind in answers:
        with open(result, "w") as f:
            f.write("\\n".join(answers[kind]))
    sys.stderr.write(NOISE + "\\n")
    sys.exit(1 if kind == "fetched" else 0)
''')


@pytest.fixture
def stand_in(tmp_path):
    path = tmp_path / "wine"
    path.write_text(STAND_IN, encoding="utf-8")
    path.chmod(path.stat().st_mode | stat.S_IXUSR)
    return lambda kind: [str(path), kind]


@pytest.mark.parametrize("kind, words", [
    ("fetched", None),                                   # noise and a bad exit after the fetch: passed
    ("tls-library", "plain HTTP works but HTTPS does not (error 800c0008): is GnuTLS of Wine's architecture"),
    ("certificate", "the server's certificate was refused"),
    ("no-network", "not even plain HTTP works in the prefix (error 800c0005)"),
    ("wrong-text", "the server's answer came back wrong: '404 Not Found'"),
    ("nothing", "the fetch left no result: Wine's script host did not run it (exit 0; Wine printed "
                "'wine client error:128"),
])
def test_the_check_goes_by_the_fetchs_own_result(stand_in, kind, words):
    failure = tls_check.check(stand_in(kind))
    if words is None:
        assert failure is None
    else:
        assert failure is not None and words in failure, failure
        assert failure.startswith("https://127.0.0.1:"), failure


def test_real_wine_passes_and_fails_for_the_real_reason(tmp_path, monkeypatch):
    wine = [str(WINE_RUN)]
    assert tls_check.check(wine) is None
    stranger = tls_certificates.Authority(tmp_path, "stranger")
    failure = tls_check.check(wine, certificate=lambda authority: stranger.issue("server"))
    assert failure is not None and "the server's certificate was refused" in failure, failure
    # A TLS library Wine cannot load: found first, and no library at all.
    (tmp_path / "libgnutls.so.30").write_text("not a library")
    monkeypatch.setenv("LD_LIBRARY_PATH", str(tmp_path))
    failure = tls_check.check(wine)
    assert failure is not None and "plain HTTP works but HTTPS does not" in failure, failure
