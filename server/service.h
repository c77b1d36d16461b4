// service.h — what the score server answers to a request.
//
// Three paths, all GET: the log-in (registering new names), the submission
// of a record, and the table files; besides them the tables' web pages
// (server/web.h). Everything sent is checked: sizes,
// characters, fields, modes 0-2 and numbers; bad input gets a 400.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "server/store.h"

struct Answer {
    int status = 200;
    std::string body;
    std::string type = "text/plain; charset=ISO-8859-1";
    // The response headers besides Content-Type.
    std::vector<std::pair<std::string, std::string>> headers = {{"Cache-Control", "no-store"}};
};

class WebPages;

struct ServiceConfig {
    std::string motdPath;    // the message of the day, read at every log-in
    WebPages* web = nullptr; // the web pages of the tables (none when null)
};

// Looks up a query argument or a request header by name (nullptr when absent).
using ArgumentLookup = std::function<const char*(const char*)>;

Answer Serve(const std::string& method, const std::string& url, const ArgumentLookup& arg, ScoreStore& store,
             const ServiceConfig& config, const ArgumentLookup& header = nullptr);

// The message of the day as a log-in sends it: at most 4 KiB, without CR
// and NUL, a "|" turned into "/".
std::string MessageOfTheDay(const ServiceConfig& config);
