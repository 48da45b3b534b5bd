#pragma once
// HTTP GET on QNetworkAccessManager, with a timeout. Each call runs its own event loop, so
// it may be called from a worker thread; the manager lives only for the call.

#include "platform/Http.h"

class CQtHttp : public CHttp {
public:
    HttpResponse Get(const HttpRequest& request) override;
};
