// fuzz_http_reply — a server's reply as the HTTP client reads it: the bytes
// arriving in pieces against the size cap, the end of a TLS stream without
// its goodbye (Content-Length), the reply text, the status line and the
// split between headers and body.
//
// Input: bytes 0-1 the cap (little-endian, 0..65535), byte 2 bit 0 "the
// stream ended without the TLS goodbye", then pieces: a length byte and
// that many bytes of the reply.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/thttp.h"

static void Require(bool ok) {
    if (!ok) abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    ThttpReplyBytes in;
    in.cap = size_t(data[0]) | size_t(data[1]) << 8;
    const bool cutOff = (data[2] & 1) != 0;
    size_t at = 3, total = 0;
    bool fits = true;
    while (at < size && fits) {
        const size_t room = in.Room();
        Require(room >= 1 && room <= 65536);
        size_t n = data[at++];
        if (n > size - at) n = size - at;
        if (n > room) n = room;  // a read brings at most the room asked for
        total += n;
        fits = in.Take(std::string(reinterpret_cast<const char*>(data + at), n));
        at += n;
        // Too large exactly when more than the cap has arrived.
        Require(fits == (total <= in.cap));
        Require(in.raw.size() == total);
    }
    if (!fits || !in.Whole(cutOff)) return 0;

    const std::string text = ReplyText(in.raw);
    Require(text.size() <= in.raw.size());
    Require(text.find('\r') == std::string::npos && text.find('\0') == std::string::npos);

    const int status = ReplyStatus(text);
    Require(status == 0 || (status >= 100 && status <= 999));
    Require(status == 0 || text.compare(0, 5, "HTTP/") == 0);

    // The body follows the FIRST blank line: the headers hold none.
    const std::string body = ReplyBody(text);
    const size_t blank = text.find("\n\n");
    if (blank == std::string::npos) {
        Require(body.empty());
    } else {
        Require(body == text.substr(blank + 2));
        Require(text.substr(0, blank).find("\n\n") == std::string::npos);
    }
    return 0;
}
