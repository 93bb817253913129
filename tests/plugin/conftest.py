import os
import pathlib
import subprocess
import sys

import pytest

from kivhost import PluginFolder


@pytest.fixture(scope="session", autouse=True)
def display():
    """Windows need a display: a private Xvfb unless one is given. Xvfb picks
    a free display number itself and writes it once it takes connections: a
    number of our own choosing could be another run's server, and a fixed
    wait could end before the server is ready on a loaded machine."""
    if os.environ.get("DISPLAY"):
        yield os.environ["DISPLAY"]
        return
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write,))
    os.close(write)
    with os.fdopen(read) as announced:
        number = announced.readline().strip()
    assert number.isdigit(), "Xvfb did not start"
    os.environ["DISPLAY"] = ":" + number
    yield os.environ["DISPLAY"]
    server.terminate()
    server.wait()


@pytest.fixture
def plugin(tmp_path):
    return PluginFolder(tmp_path / "plugins")


sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from feed_server import FeedServer  # noqa: E402


@pytest.fixture
def feed_server():
    """A local feed server for one test, stopped at its end."""
    with FeedServer() as server:
        yield server
