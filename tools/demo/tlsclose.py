"""A TLS server's orderly close for socketserver servers."""


class CloseNotifyMixin:
    """Says that the server has finished (close_notify) before it closes a
    connection: a client that reads a response up to the end of the
    connection takes a bare close for a failure (Windows' Schannel)."""

    def shutdown_request(self, request):
        try:
            request.settimeout(2)
            request.unwrap()
        except (OSError, ValueError):
            pass
        super().shutdown_request(request)
