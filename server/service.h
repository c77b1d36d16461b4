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
    int status = 200;
    std::string body;
};

struct ServiceConfig {
    std::string motdPath;  // the message of the day, read at every log-in
};

// Looks up a query argument by name (nullptr when absent).
using ArgumentLookup = std::function<const char*(const char*)>;

Answer Serve(const std::string& method, const std::string& url, const ArgumentLookup& arg, ScoreStore& store,
             const ServiceConfig& config);
