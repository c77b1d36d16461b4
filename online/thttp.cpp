// thttp.cpp — Thttp: request bytes, the request's steps, reply reading,
// URL encoding.
//
// Depends on the platform's client connections (platform/net_client); the
// time-outs run on the real clock, not the game's: they protect the
// player's wait.
#include "online/thttp.h"

#include <chrono>
#include <cstdint>

#include "platform/net_client.h"

// The single set of limits shared by every Thttp. Begin copies the reply cap and hands the trust
// file to the platform. Step reads both time-outs on each call, so a change to them also reaches
// requests already running.
ThttpState HttpLimits;

const char* ThttpFaultName(ThttpFault fault) {
    switch (fault) {
        case ThttpFaultNone: return "none";
        case ThttpFaultBadServer: return "server setting";
        case ThttpFaultResolve: return "resolve";
        case ThttpFaultConnect: return "connect";
        case ThttpFaultTls: return "TLS";
        case ThttpFaultUntrusted: return "TLS (not trusted)";
        case ThttpFaultWrite: return "write";
        case ThttpFaultRead: return "read";
        case ThttpFaultTimeOut: return "time-out";
        case ThttpFaultTooLarge: return "too large";
    }
    // Reached only for a value outside the enum, for example an integer cast to ThttpFault.
    return "?";
}

// Worked example: "[::1]:8080" gives host "::1" and port 8080. "example.org" gives port
// defaultPort. "example.org:" and "[::1]x" are refused. "a:b:c" splits at the first colon, and
// "b:c" then fails the digit check.
bool SplitHostPort(const std::string& text, std::string& host, int& port, int defaultPort) {
    std::string portText;
    if (!text.empty() && text[0] == '[') {
        const size_t close = text.find(']');
        if (close == std::string::npos) return false;
        host = text.substr(1, close - 1);
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':') return false;
            portText = text.substr(close + 2);
            if (portText.empty()) return false;
        }
    } else {
        const size_t colon = text.find(':');
        host = text.substr(0, colon);
        if (colon != std::string::npos) {
            portText = text.substr(colon + 1);
            if (portText.empty()) return false;
        }
    }
    if (host.empty()) return false;
    port = defaultPort;
    if (portText.empty()) return true;
    // Six or more characters are refused before the loop, so p stays at most 99999 and never
    // overflows an int.
    if (portText.size() > 5) return false;
    int p = 0;
    for (char c : portText) {
        if (c < '0' || c > '9') return false;
        p = p * 10 + (c - '0');
    }
    if (p < 1 || p > 65535) return false;
    port = p;
    return true;
}


bool SplitServer(const std::string& text, std::string& hostPort, std::string& host, int& port, bool& tls) {
    static const std::string Https = "https://";
    tls = text.compare(0, Https.size(), Https) == 0;
    hostPort = tls ? text.substr(Https.size()) : text;
    return SplitHostPort(hostPort, host, port, tls ? 443 : 80);
}

// Worked example: "HTTP/1.0 200 OK\r\n\r\nhi\r\n" becomes "HTTP/1.0 200 OK\n\nhi".
std::string ReplyText(const std::string& raw) {
    std::string out;
    out.reserve(raw.size());
    for (char c : raw) {
        if (c == '\r') continue;
        out += c == '\0' ? '\n' : c;
    }
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

static char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Finds the end of raw's header block and its Content-Length: false when
// there is no blank line after the headers or no Content-Length in them.
static bool ContentLength(const std::string& raw, size_t& bodyAt, uint64_t& length) {
    // Both CRLF and bare-LF blank lines are looked for, and whichever comes first ends the
    // headers. skip records that separator's length so bodyAt lands on the body's first byte.
    size_t end = raw.find("\r\n\r\n"), skip = 4;
    const size_t lf = raw.find("\n\n");
    if (lf < end) end = lf, skip = 2;
    if (end == std::string::npos) return false;
    static const std::string Name = "\ncontent-length:";
    // The search stops at the header block's end, so body text that happens to contain
    // "content-length:" is never read as a header. The leading '\n' in Name keeps the status line
    // from matching.
    for (size_t i = 0; i + Name.size() <= end; ++i) {
        size_t k = 0;
        while (k < Name.size() && Lower(raw[i + k]) == Name[k]) ++k;
        if (k < Name.size()) continue;
        size_t j = i + k;
        while (j < end && (raw[j] == ' ' || raw[j] == '\t')) ++j;
        length = 0;
        int digits = 0;
        // At most 12 digits are read, which keeps length far below the uint64_t limit. For
        // example, "Content-Length:  42" gives 42 after the spaces are skipped.
        for (; j < end && raw[j] >= '0' && raw[j] <= '9' && digits < 12; ++j, ++digits) length = length * 10 + uint64_t(raw[j] - '0');
        if (digits == 0) return false;
        bodyAt = end + skip;
        return true;
    }
    return false;
}

bool ReplyComplete(const std::string& raw) {
    size_t at = 0;
    uint64_t length = 0;
    // bodyAt never exceeds raw.size(), because the separator was found inside raw, so the
    // subtraction cannot wrap. Too few bytes or too many both count as incomplete.
    return ContentLength(raw, at, length) && raw.size() - at == length;
}

bool ReplyBodyBytes(const std::string& raw, std::string& body) {
    body.clear();
    size_t at = 0;
    uint64_t length = 0;
    if (!ContentLength(raw, at, length) || raw.size() - at != length) return false;
    body = raw.substr(at);
    return true;
}

std::string ReplyBody(const std::string& reply) {
    // The body is everything after the headers: a blank line inside it (a
    // table or a message) must not cut it short.
    const size_t end = reply.find("\n\n");
    return end == std::string::npos ? std::string() : reply.substr(end + 2);
}

int ReplyStatus(const std::string& reply) {
    // Worked example: "HTTP/1.1 404 Not Found" has its first space at index 8, and the digits at 9
    // to 11 give 404. A three-digit value below 100 also gives 0.
    if (reply.compare(0, 5, "HTTP/") != 0) return 0;
    const size_t blank = reply.find(' ');
    if (blank == std::string::npos || blank + 4 > reply.size()) return 0;
    int status = 0;
    for (size_t i = blank + 1; i < blank + 4; ++i) {
        if (reply[i] < '0' || reply[i] > '9') return 0;
        status = status * 10 + (reply[i] - '0');
    }
    return status >= 100 ? status : 0;
}

size_t ThttpReplyBytes::Room() const {
    // Worked example: with cap 100 and 100 bytes already held, Room is 1. Reading that one byte
    // makes 101 bytes, and Take then reports the overflow. Each read is also limited to 64 KiB.
    const size_t room = raw.size() > cap ? 0 : cap - raw.size() + 1;
    return room < 65536 ? room : 65536;
}

bool ThttpReplyBytes::Take(const std::string& piece) {
    raw += piece;
    return raw.size() <= cap;
}

// A stream closed normally is accepted as it stands. A TLS stream cut off without its close notice
// is accepted only when its Content-Length matches the body exactly.
bool ThttpReplyBytes::Whole(bool cutOff) const { return !cutOff || ReplyComplete(raw); }

static int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A pause between two steps longer than this (the game ran meanwhile, or
// the display was rebuilt) counts as this much: the limits measure the
// server's slowness, not the player's.
static const int64_t LongestGap = 250;

int64_t Thttp::Spend() {
    const int64_t now = NowMs();
    const int64_t gap = now - last_;
    last_ = now;
    // Worked example: steps 1000 ms apart add 250 each. A clock that seems to run backwards adds
    // nothing.
    spent_ += gap < 0 ? 0 : gap > LongestGap ? LongestGap : gap;
    return spent_;
}

void Thttp::Fail(ThttpFault f, const std::string& detail) {
    stage = ThttpFailed;
    fault = f;
    faultDetail = detail;
    failed = true;
    // The socket is closed at once, so a failed request holds no connection. Close later sees sock
    // 0 and leaves the Failed stage in place.
    if (sock != 0) plat::NetClientClose(sock);
    sock = 0;
}

int Thttp::Begin(const std::string& server, int autoCloseFlag) {
    std::string hostPort, name;
    int port = 80;
    bool tls = false;
    // Any previous connection is dropped first, and every per-request field is reset. Fields left
    // from an earlier reply or fault therefore cannot leak into this request.
    Close();
    in_ = ThttpReplyBytes();
    // A negative setting becomes a cap of 0, which makes any reply too large. AllowReply can raise
    // the cap after this call.
    in_.cap = size_t(HttpLimits.ThttpReplyCap < 0 ? 0 : HttpLimits.ThttpReplyCap);
    reply_.clear();
    request_.clear();
    queued_ = false;
    sent_ = 0;
    failed = false;
    fault = ThttpFaultNone;
    faultDetail.clear();
    if (!SplitServer(server, hostPort, name, port, tls)) {
        Fail(ThttpFaultBadServer, server);
        return 0;
    }
    host = hostPort;
    autoClose = autoCloseFlag;
    sock = plat::NetClientOpen(name, port, tls, HttpLimits.ThttpTrustFile);
    // Whether the open worked is learned in Step, through plat::NetClientStep reporting NetFailed.
    stage = ThttpConnecting;
    last_ = NowMs();
    spent_ = 0;
    return 1;
}

void Thttp::Queue(const std::string& request, bool lineEnd) {
    // Only one request is allowed per Begin. A second Queue call, or a call with no live
    // connection, is refused. A fault already recorded is kept rather than overwritten.
    if (stage == ThttpIdle || stage == ThttpDone || stage == ThttpFailed || queued_) {
        failed = true;
        if (stage != ThttpFailed) Fail(ThttpFaultWrite, "no connection");
        return;
    }
    // Written as one line: the text, then CR LF (not after a body of bytes,
    // which ends where its length says).
    request_ = lineEnd ? request + "\r\n" : request;
    queued_ = true;
}

void Thttp::BeginGet(const std::string& path) {
    // The request uses HTTP/1.0 without keep-alive, so the server closing the stream marks the
    // reply's end. Step relies on that end of data.
    Queue("GET /" + path + " HTTP/1.0\nHost: " + host + "\nUser-Agent: " + agent + "\n\n");
}

void Thttp::BeginPost(const std::string& path, const std::vector<std::string>& names,
                      const std::vector<std::string>& values) {
    if (values.size() < names.size()) {
        failed = true;  // nothing sent; the connection stays
        return;
    }
    std::string body;
    // Worked example: names {a, b} and values {"1 2", "x"} give "a=1%202&b=x". Values beyond
    // names.size() are ignored.
    for (size_t i = 0; i < names.size(); ++i) body += UrlEncode(names[i]) + "=" + UrlEncode(values[i]) + "&";
    if (!body.empty()) body.pop_back();
    Queue("POST /" + path + " HTTP/1.0\nHost: " + host + "\nUser-Agent: " + agent +
          "\nContent-Length: " + std::to_string(body.size()) +
          "\nContent-Type: application/x-www-form-urlencoded\n\n" + body);
}

void Thttp::BeginPostBytes(const std::string& path, const std::string& body) {
    Queue("POST /" + path + " HTTP/1.0\nHost: " + host + "\nUser-Agent: " + agent +
              "\nContent-Length: " + std::to_string(body.size()) + "\nContent-Type: application/octet-stream\n\n" + body,
          false);
}

ThttpStage Thttp::Step() {
    // Finished or unstarted requests are returned untouched. Calling Step again after Done or
    // Failed is harmless.
    if (stage == ThttpIdle || stage == ThttpDone || stage == ThttpFailed) return stage;
    // This counts toward the connect limit while connecting, and toward the read limit once
    // sending has begun. The clock is reset when sending starts.
    const int64_t spent = Spend();
    if (stage == ThttpConnecting) {
        const plat::NetStage net = plat::NetClientStep(sock);
        if (net == plat::NetFailed) {
            std::string why;
            const plat::NetFault f = plat::NetClientFault(sock, why);
            Fail(f == plat::NetFaultResolve     ? ThttpFaultResolve
                 : f == plat::NetFaultTls       ? ThttpFaultTls
                 : f == plat::NetFaultUntrusted ? ThttpFaultUntrusted
                                                : ThttpFaultConnect,
                 why);
            return stage;
        }
        if (net != plat::NetReady) {
            if (spent >= HttpLimits.ThttpConnectTimeoutMs)
                Fail(ThttpFaultTimeOut, (net == plat::NetResolving    ? "looking up the name after "
                                         : net == plat::NetConnecting ? "connecting after "
                                                                      : "in the TLS handshake after ") +
                                            std::to_string(HttpLimits.ThttpConnectTimeoutMs) + " ms");
            return stage;
        }
        // There is no return here: control falls through, so one Step can connect, send and begin
        // reading.
        stage = ThttpConnected;
    }
    if (stage == ThttpConnected) {
        if (!queued_) return stage;
        stage = ThttpSending;
        spent_ = 0;  // the reply's limit starts with the request
    }
    if (stage == ThttpSending) {
        while (sent_ < request_.size()) {
            const long n = plat::NetClientSend(sock, request_, sent_);
            if (n < 0) {
                std::string why;
                plat::NetClientFault(sock, why);
                Fail(ThttpFaultWrite, why);
                return stage;
            }
            // A send of 0 bytes means the socket cannot take more now. The rest goes out on a
            // later Step from sent_ onward.
            if (n == 0) break;
            sent_ += size_t(n);
        }
        if (sent_ == request_.size()) stage = ThttpReceiving;
    }
    if (stage == ThttpReceiving) {
        for (;;) {
            std::string piece;
            const long n = plat::NetClientReceive(sock, piece, in_.Room());
            if (n > 0) {
                if (in_.Take(piece)) continue;
                Fail(ThttpFaultTooLarge, "more than " + std::to_string(in_.cap) + " bytes");
                return stage;
            }
            // 0 means nothing is waiting now. Negative values are the platform's end-of-stream or
            // error codes, handled below.
            if (n == 0) break;
            if (n == plat::NetEndOfData || (n == plat::NetCutOff && in_.Whole(true))) {
                reply_ = ReplyText(in_.raw);
                stage = ThttpDone;
                failed = false;
                // reply_ already holds the text, so closing here loses nothing. Close keeps the
                // Done stage.
                if (autoClose != 0) Close();
                return stage;
            }
            std::string why = "the server closed the TLS stream without its goodbye, the reply unfinished";
            // For a cut-off stream whose reply is incomplete, the fixed message stays. Any other
            // error takes the platform's own detail.
            if (n != plat::NetCutOff) plat::NetClientFault(sock, why);
            Fail(ThttpFaultRead, why);
            return stage;
        }
    }
    // Spend is called again here, so time spent sending and reading within this very step also
    // counts toward the limit.
    if ((stage == ThttpSending || stage == ThttpReceiving) && Spend() >= HttpLimits.ThttpReadTimeoutMs)
        Fail(ThttpFaultTimeOut, std::string(stage == ThttpSending ? "sending" : "reading") + " after " +
                                    std::to_string(HttpLimits.ThttpReadTimeoutMs) + " ms (" + std::to_string(in_.raw.size()) +
                                    " bytes received)");
    return stage;
}

std::string Thttp::Wait() {
    while (stage != ThttpDone && stage != ThttpFailed) {
        if (Step() == ThttpDone || stage == ThttpFailed) break;
        // The wait is up to 20 ms, for writability while sending and for readability otherwise.
        // The loop therefore does not spin.
        plat::NetClientWait(sock, stage == ThttpSending, 20);
    }
    if (stage != ThttpDone) {
        failed = true;
        if (autoClose != 0) Close();
        return "";
    }
    return reply_;
}

int Thttp::Open(const std::string& server, int autoCloseFlag) {
    const std::string oldHost = host;
    const int oldAuto = autoClose;
    if (Begin(server, autoCloseFlag) == 1) {
        while (stage == ThttpConnecting) {
            if (Step() != ThttpConnecting) break;
            plat::NetClientWait(sock, false, 20);
        }
        if (stage == ThttpConnected) return 1;
    }
    // Only host and autoClose are restored. stage, fault and faultDetail keep the failure, so
    // callers can still log it.
    host = oldHost;
    autoClose = oldAuto;
    return 0;
}

std::string Thttp::Get(const std::string& path) {
    if (stage != ThttpConnected) {
        failed = true;
        return "";
    }
    BeginGet(path);
    return Wait();
}

std::string Thttp::Post(const std::string& path, const std::vector<std::string>& names,
                        const std::vector<std::string>& values) {
    if (stage != ThttpConnected || values.size() < names.size()) {
        failed = true;
        return "";
    }
    BeginPost(path, names, values);
    return Wait();
}

void Thttp::Close() {
    if (sock != 0) plat::NetClientClose(sock);
    sock = 0;
    // Done and Failed survive closing, so Reply, RawReply and fault stay readable afterwards.
    if (stage != ThttpDone && stage != ThttpFailed) stage = ThttpIdle;
}

std::string Thttp::UrlEncode(const std::string& text) {
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // '+' is kept as is, and a space becomes "%20". Worked example: byte 0xC3 gives hex[12]
        // and hex[3], which is "%C3".
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '+' || c == '-' || c == '.' || c == '_';
        if (keep) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string Thttp::UrlDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // An escape needs two characters after '%'. A '%' followed by non-hex characters, as in
        // "%zz", is copied unchanged, and '+' is not turned into a space.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int a = HexDigit(text[i + 1]), b = HexDigit(text[i + 2]);
            if (a >= 0 && b >= 0) {
                out += char(a * 16 + b);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}
