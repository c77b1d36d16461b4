// service.h — what the score server answers to a request.
//
// Three paths, all GET: the log-in (registering new names), the submission
// of a record, and the table files. Everything sent is checked: sizes,
// characters, fields, modes 0-2 and numbers; bad input gets a 400.
#pragma once

#include <functional>
#include <string>

#include "server/store.h"

struct Answer {
    Answer() = default;
    Answer(int s, std::string b) : status(s), body(std::move(b)) {}
    int status = 200;
    std::string body;
    int retryAfter = 0;  // seconds, sent as Retry-After when not 0
    std::string cause;   // why a 500 or 503 happened, for the log
};

struct ServiceConfig {
    std::string motdPath;  // the message of the day, read at every log-in
};

// Looks up a query argument by name (nullptr when absent).
using ArgumentLookup = std::function<const char*(const char*)>;

Answer Serve(const std::string& method, const std::string& url, const ArgumentLookup& arg, ScoreStore& store,
             const ServiceConfig& config);
