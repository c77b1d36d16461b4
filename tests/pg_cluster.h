// pg_cluster.h — a throwaway PostgreSQL cluster for the score server's
// tests and benchmarks: made by initdb in a temporary folder, run as an
// unprivileged user (nobody, when the tests run as root), listening on a
// Unix socket in that folder only (no TCP port at all), stopped and removed
// when the object goes. Should the test process die, the server goes with
// it (it gets SIGQUIT).
#pragma once

#include <cstdint>
#include <string>

struct PostgresCluster {
    PostgresCluster();
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    // Makes the cluster (the first time) and starts its server; false with
    // the reason in error.
    bool Start(std::string& error);
    // Stops the server (fast shutdown); the data stays for another Start.
    void Stop();
    bool Running() const { return pid_ > 0; }

    // A new empty database, as the server's --db takes it.
    std::string NewDatabase(const std::string& name);
    // Runs one statement in a database as the cluster's owner; its first
    // value as a number (-1 when it failed or returned nothing).
    int64_t Query(const std::string& database, const std::string& sql);
    // Runs statements; false with the reason in error.
    bool Exec(const std::string& database, const std::string& sql, std::string& error);

    std::string folder;  // ends in '/'
    std::string data;    // the cluster, and its socket
private:
    std::string Conninfo(const std::string& database) const;
    std::string bin_;
    int pid_ = 0;
    bool made_ = false;
};

// The PostgreSQL programs' folder ("" when the server is not installed).
std::string PostgresBinaries();
// The value of a one-value query on a database named as the score
// server's --db takes it (SQLite file or postgresql:// URI); -1 on failure.
int64_t QueryStore(const std::string& store, const std::string& sql);
