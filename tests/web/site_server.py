"""The site served as a static host serves it: Python's own http.server on
127.0.0.1 at a free port, from a fresh copy of the built site's folder,
at the root or under a sub-path, stopped (no connection taken: the network
gone) and started again at the same address, the folder replaced by
another build between two visits, and every request it answered kept.
"""

import functools
import http.server
import pathlib
import shutil
import socket
import tempfile
import threading

# Where the site is served: at a host's root, and under a sub-path, as a
# project's pages on a shared host are.
PLACES = {"root": "", "sub-path": "tradecalc"}


class SiteServer:
    """The site's folder copied under `root`/`sub_path` (a sub-path "" for
    the host's root: PLACES) and served from `root`; `url` is the site's
    address. As a context manager, closed at the end."""

    def __init__(self, site, sub_path=""):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="tradecalc-site-"))
        self.sub_path = sub_path
        self.folder = self.root / sub_path if sub_path else self.root / "site"
        self.served = self.root if sub_path else self.folder
        self.replace(site)
        self.requests = []  # (method, path), each request answered, in order
        self._lock = threading.Lock()
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            self.port = probe.getsockname()[1]
        self.url = "http://127.0.0.1:%d/%s" % (self.port, sub_path + "/" if sub_path else "")
        self._server = None
        self.start()

    def replace(self, site):
        """The served folder made a copy of the folder `site`, as a host's
        files are replaced by an upload."""
        shutil.rmtree(self.folder, ignore_errors=True)
        shutil.copytree(site, self.folder)

    def start(self):
        """Serves again, at the same address."""
        handler = functools.partial(_Handler, self, directory=str(self.served))
        self._server = _Server(("127.0.0.1", self.port), handler)
        threading.Thread(target=self._server.serve_forever, daemon=True).start()

    def stop(self):
        """Stops serving: from now on the address refuses every connection,
        and the connections open are cut (a browser opens some ahead of its
        requests, which would otherwise still be answered)."""
        self._server.shutdown()
        self._server.server_close()
        self._server.cut_connections()
        self._server = None

    def taken(self):
        """The requests answered since the last call, (method, path) each."""
        with self._lock:
            taken, self.requests = self.requests, []
        return taken

    def close(self):
        if self._server is not None:
            self.stop()
        shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()


class _Server(http.server.ThreadingHTTPServer):
    """The server, keeping the connections it has accepted until they end."""

    def __init__(self, *args):
        self.connections = set()
        self.connections_lock = threading.Lock()
        super().__init__(*args)

    def get_request(self):
        connection, address = super().get_request()
        with self.connections_lock:
            self.connections.add(connection)
        return connection, address

    def shutdown_request(self, request):
        with self.connections_lock:
            self.connections.discard(request)
        super().shutdown_request(request)

    def cut_connections(self):
        with self.connections_lock:
            connections, self.connections = self.connections, set()
        for connection in connections:
            try:
                connection.shutdown(socket.SHUT_RDWR)
            except OSError:  # already closed by the other end
                pass
            connection.close()


class _Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, site_server, *args, **kwargs):
        self.site_server = site_server
        super().__init__(*args, **kwargs)

    # Every answer, an error's too, is logged through here, once.
    def log_request(self, code="-", size="-"):
        with self.site_server._lock:
            self.site_server.requests.append((self.command, self.path))

    def log_message(self, *args):
        pass
