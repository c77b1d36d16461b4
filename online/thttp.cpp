// thttp.cpp — Thttp: request bytes, reply reading, URL encoding.
//
// Depends on the platform's socket service (NetConnect, NetWrite, NetRead,
// NetClose); the reply deadline runs on the real clock.
#include "online/thttp.h"

#include <chrono>
#include <cstdint>

#include "platform/platform.h"

ThttpState HttpLimits;

bool SplitHostPort(const std::string& text, std::string& host, int& port) {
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
    port = 80;
    if (portText.empty()) return true;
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

int Thttp::Open(const std::string& hostText, int autoCloseFlag) {
    std::string name;
    int port = 80;
    if (!SplitHostPort(hostText, name, port)) return 0;
    const int conn = plat::NetConnect(name, port, HttpLimits.ThttpConnectTimeoutMs);
    if (conn == 0) return 0;
    Close();
    sock = conn;
    host = hostText;
    autoClose = autoCloseFlag;
    return 1;
}

void Thttp::Close() {
    if (sock != 0) plat::NetClose(sock);
    sock = 0;
}

// The reply as text: CR bytes dropped, a NUL ends a line like an LF, and
// the final line break (if any) is not kept.
static std::string ReplyText(const std::string& raw) {
    std::string out;
    out.reserve(raw.size());
    for (char c : raw) {
        if (c == '\r') continue;
        out += c == '\0' ? '\n' : c;
    }
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::string Thttp::Exchange(const std::string& request) {
    failed = true;
    if (sock == 0) return "";
    std::string raw;
    bool complete = false;
    if (plat::NetWrite(sock, request + "\r\n", HttpLimits.ThttpReadTimeoutMs)) {
        // Real time, not the game's clock: the limit protects the player's wait.
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start);
            const int left = HttpLimits.ThttpReadTimeoutMs - int(spent.count());
            if (left <= 0) break;
            const int room = HttpLimits.ThttpReplyCap - int(raw.size());
            // One byte more than the cap tells a reply that is too large.
            const int n = plat::NetRead(sock, raw, room + 1 < 65536 ? room + 1 : 65536, left);
            if (n < 0) break;
            if (int(raw.size()) > HttpLimits.ThttpReplyCap) break;
            if (n == 0) {
                complete = true;
                break;
            }
        }
    }
    if (autoClose != 0) Close();
    if (!complete) return "";
    failed = false;
    return ReplyText(raw);
}

std::string Thttp::Get(const std::string& path) {
    return Exchange("GET /" + path + " HTTP/1.0\nHost: " + host + "\nUser-Agent: " + agent + "\n\n");
}

std::string Thttp::Post(const std::string& path, const std::vector<std::string>& names,
                        const std::vector<std::string>& values) {
    if (values.size() < names.size()) {
        failed = true;
        return "";
    }
    std::string body;
    for (size_t i = 0; i < names.size(); ++i) body += UrlEncode(names[i]) + "=" + UrlEncode(values[i]) + "&";
    if (!body.empty()) body.pop_back();
    return Exchange("POST /" + path + " HTTP/1.0\nHost: " + host + "\nUser-Agent: " + agent +
                    "\nContent-Length: " + std::to_string(body.size()) +
                    "\nContent-Type: application/x-www-form-urlencoded\n\n" + body);
}

std::string Thttp::UrlEncode(const std::string& text) {
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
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
