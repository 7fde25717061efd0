// What the endpoint answers to one request: the metrics for GET and HEAD of
// /metrics, a short error otherwise.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/metrics/gpu_metrics.hpp"
#include "app/metrics/http_request.hpp"

// The GPUs' state as of now; called only for a request that gets the metrics.
using SnapshotSource = std::function<MetricsSnapshot()>;

// The whole response to a reader that is no longer reading: 431 for a head
// over the limit, 400 for one that is not HTTP/1.x, 404 for another path,
// 405 for another method, else 200 with the metrics in the format that the
// Accept header asks for. status, when given, receives the status code.
std::string answer_request(const RequestReader& reader, const SnapshotSource& snapshot, std::string_view version,
                           int* status = nullptr);
