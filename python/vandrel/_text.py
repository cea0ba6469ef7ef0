"""Text across the C interface: the list functions speak the ANSI code page
(Windows-1252), the browser inventory speaks UTF-8."""

# The five bytes Windows-1252 leaves undefined stand for the C1 controls of the
# same number, as Windows maps them; Python's codec has no mapping for them.
_UNDEFINED = frozenset(b"\x81\x8d\x8f\x90\x9d")


def to_ansi(text: str) -> bytes:
    """Encodes text in the ANSI code page.

    Raises:
        UnicodeEncodeError: the text holds a character the code page cannot
            spell (the library would turn it into "?", naming another file).
        ValueError: the text holds a NUL, which would cut it short.
    """
    if "\0" in text:
        raise ValueError("a path or command line can not hold a NUL character")
    if not any(0x80 < ord(character) < 0xA0 for character in text):
        return text.encode("cp1252")
    return b"".join(
        bytes([ord(character)]) if ord(character) in _UNDEFINED else character.encode("cp1252")
        for character in text
    )


def from_ansi(data: bytes) -> str:
    """Decodes bytes of the ANSI code page; every byte has a character."""
    if not _UNDEFINED.intersection(data):
        return data.decode("cp1252")
    return "".join(chr(byte) if byte in _UNDEFINED else bytes([byte]).decode("cp1252") for byte in data)


def from_utf8(data: bytes) -> str:
    """Decodes the UTF-8 text of the inventory."""
    return data.decode("utf-8", errors="replace")
