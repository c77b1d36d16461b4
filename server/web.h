// web.h — the online tables as web pages anyone can open.
//
// GET / is the front page (the message of the day and the leader of each
// table); GET /tables/easy, /tables/medium and /tables/hard show a table as
// the game ranks it. Both are plain HTML that needs no script, styled by the
// server's own stylesheet and fonts under /static/. A page is built from
// the same query as the table files and kept until the next stored or
// verified record (or a new message of the day); its ETag and Last-Modified answer
// conditional requests with 304.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "server/service.h"

class WebPages {
public:
    // Answers the web paths (url with one leading "/"); false when url is
    // not one of them, and answer is left alone.
    bool Serve(const std::string& method, const std::string& url, const ArgumentLookup& header, ScoreStore& store,
               const ServiceConfig& config, Answer& answer);
    // Called after every record stored or verified: the pages built before
    // are out of date.
    void RecordStored() { ++stored_; }
    // Other processes store records in the same database too: a page is then
    // also rebuilt once it is older than the given seconds.
    void SharedStore(int maxAgeSeconds) { maxAge_ = maxAgeSeconds; }

    // A built page, kept until what it was built from changes.
    struct Page {
        std::string key;    // what it was built from (store changes, message file)
        std::string body;   // the HTML
        std::string etag;   // quoted
        int64_t modified = 0;  // Unix time of the last change shown, 0 when none
    };

private:
    std::shared_ptr<const Page> Cached(int which, const std::string& key);
    void Keep(int which, const std::shared_ptr<const Page>& page);
    std::mutex lock_;
    std::shared_ptr<const Page> pages_[4];  // the three tables, then the front page
    std::atomic<uint64_t> stored_{0};       // records stored since the start
    int maxAge_ = 0;                        // 0: this process stores every record
};

// Text of 8-bit characters (the game's names and messages) as HTML text in
// UTF-8: markup characters and quotes escaped, each control character shown
// as its two-digit hexadecimal code in a span of class "ctl" (drawn as a
// small box), so any name reads as what it is.
std::string HtmlText(const std::string& latin1);
