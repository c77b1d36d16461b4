// thttp.h — Thttp, the minimal HTTP/1.0 client of the online score service.
//
// One object per request. The request goes out in one piece and the whole
// reply comes back as text, status line and headers included, with CR bytes
// dropped and lines joined by LF; a binary body is read from the reply's
// bytes as they came (RawReply, ReplyBodyBytes). The game drives a request a little every
// frame (Begin, BeginGet, Step) and never waits; Open, Get and Post do the
// same and wait for the end, for callers that may block. A server named
// "https://host[:port]" is spoken to over TLS, its certificate checked
// against the trusted authorities and its host name. Every wait is bounded:
// the name, the connection and the TLS handshake within
// ThttpConnectTimeoutMs, the request and the whole reply within
// ThttpReadTimeoutMs, and the reply may not exceed ThttpReplyCap bytes.
// Depends on the platform's client connections only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The HTTP client's time-outs, reply cap and trusted authorities.
struct ThttpState {
    int ThttpConnectTimeoutMs = 3000;  // 3000: looking up, connecting, the TLS handshake
    int ThttpReadTimeoutMs = 10000;    // 10000: writing the request and reading the whole reply
    int ThttpReplyCap = 1 << 20;       // 1 MB
    std::string ThttpTrustFile;        // PEM file of the authorities trusted for TLS; "": the system's
};
extern ThttpState HttpLimits;

// How far a request has come.
enum ThttpStage { ThttpIdle, ThttpConnecting, ThttpConnected, ThttpSending, ThttpReceiving, ThttpDone, ThttpFailed };

// The step at which a request failed.
enum ThttpFault {
    ThttpFaultNone,
    ThttpFaultBadServer,  // the server text is not [https://]host[:port]
    ThttpFaultResolve,
    ThttpFaultConnect,
    ThttpFaultTls,
    ThttpFaultUntrusted,  // the certificate is not trusted or names another host
    ThttpFaultWrite,
    ThttpFaultRead,
    ThttpFaultTimeOut,
    ThttpFaultTooLarge,
};
// The step's name for the log: "resolve", "connect", "TLS", "write", ...
const char* ThttpFaultName(ThttpFault fault);

// A reply as it arrives, piece by piece, at most cap bytes.
struct ThttpReplyBytes {
    size_t cap = 0;
    std::string raw;
    // The most the next read may bring: one byte more than the cap allows
    // tells a reply that is too large.
    size_t Room() const;
    // Appends a piece; false when the reply is now larger than the cap.
    bool Take(const std::string& piece);
    // The server has closed the stream (cutOff: a TLS stream without its
    // goodbye): true when the reply stands whole.
    bool Whole(bool cutOff) const;
};

struct Thttp {
    int sock = 0;                        // the platform connection (0: none)
    std::string host;                    // as given, without "https://"; sent in the Host header
    std::string agent = "KestrelThttp/1.0";
    int autoClose = 0;                   // non-zero: the connection closes after the reply
    bool failed = false;                 // the last request failed: no reply, or one cut off
    ThttpStage stage = ThttpIdle;
    ThttpFault fault = ThttpFaultNone;   // why it failed
    std::string faultDetail;             // what was said about it (addresses, errors)

    // Starts connecting to "host", "host:port", "[v6 address]:port" (port
    // 80) or the same after "https://" (TLS, port 443). Never waits. 0 when
    // the server text is not one of these.
    int Begin(const std::string& server, int autoClose);
    // Queues "GET /" + path; it goes out once connected.
    void BeginGet(const std::string& path);
    // Queues a form post of names[i]=values[i]; refused (failed) when there
    // are fewer values than names.
    void BeginPost(const std::string& path, const std::vector<std::string>& names,
                   const std::vector<std::string>& values);
    // Queues "POST /" + path with body as its bytes, any bytes at all
    // (Content-Type application/octet-stream); nothing follows the body.
    void BeginPostBytes(const std::string& path, const std::string& body);
    // Moves the request on as far as it goes without waiting; its stage.
    ThttpStage Step();
    // The reply once the stage is ThttpDone.
    const std::string& Reply() const { return reply_; }
    // The reply's bytes as they came (CR, NUL and all) once the stage is
    // ThttpDone; see ReplyBodyBytes.
    const std::string& RawReply() const { return in_.raw; }
    // After Begin: this request's reply may be as large as bytes instead
    // of HttpLimits.ThttpReplyCap.
    void AllowReply(size_t bytes) { in_.cap = bytes; }

    // Begin, then wait until connected. 1 when connected, 0 otherwise (the
    // fields stay as they were).
    int Open(const std::string& server, int autoClose);
    // The whole reply to "GET /" + path, waiting for it; empty (and failed
    // set) when there is no connection, or the reply was cut off, too slow
    // or too large.
    std::string Get(const std::string& path);
    // The same for a form post of names[i]=values[i].
    std::string Post(const std::string& path, const std::vector<std::string>& names,
                     const std::vector<std::string>& values);
    void Close();

    // Letters, digits and "+-._" stay; every other character becomes %XX.
    static std::string UrlEncode(const std::string& text);
    // %XX with two hex digits becomes that character; everything else is copied.
    static std::string UrlDecode(const std::string& text);

    Thttp() = default;
    Thttp(const Thttp&) = delete;
    Thttp& operator=(const Thttp&) = delete;
    ~Thttp() { Close(); }

private:
    void Fail(ThttpFault f, const std::string& detail);
    void Queue(const std::string& request, bool lineEnd = true);
    std::string Wait();
    int64_t Spend();
    std::string request_, reply_;
    ThttpReplyBytes in_;
    bool queued_ = false;
    size_t sent_ = 0;
    int64_t last_ = 0;   // the clock at the last step (ms)
    int64_t spent_ = 0;  // time spent in the current phase (ms)
};

// Splits "host", "host:port" or "[v6]:port" (defaultPort when none). False
// when the port is not a number from 1 to 65535 or the host is empty.
bool SplitHostPort(const std::string& text, std::string& host, int& port, int defaultPort = 80);
// The same for a server setting: "https://" in front means TLS and port 443
// by default; hostPort gets the text after the scheme.
bool SplitServer(const std::string& text, std::string& hostPort, std::string& host, int& port, bool& tls);
// The reply text of raw bytes: CR dropped, a NUL ends a line like an LF,
// the final line break (if any) not kept.
std::string ReplyText(const std::string& raw);
// The status number of a reply text's first line ("HTTP/1.x 200 OK"), 0
// when it is not an HTTP status line.
int ReplyStatus(const std::string& reply);
// Everything after the first blank line of a reply text, the one that ends
// the headers ("" when none): a blank line inside the body stays in it.
std::string ReplyBody(const std::string& reply);
// True when raw holds a header block with a Content-Length that the body
// after it matches exactly.
bool ReplyComplete(const std::string& raw);
// The body of raw reply bytes exactly as sent, for binary bodies: true,
// with the bytes after the header block, when there are exactly as many as
// its Content-Length says; false (body empty) when there is no header
// block, no Content-Length, or a body of another length.
bool ReplyBodyBytes(const std::string& raw, std::string& body);
