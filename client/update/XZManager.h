#pragma once
// The download facade: the one way of start-up, the package updater and the scripts to the download
// client. Each call forwards to the client once Init has made it; before Init (or after the
// release) blocking calls return "" and the others do nothing and call nothing back. Main thread.
#include <memory>
#include <string>
#include <vector>

#include "client/core/helpers/Singleton.h"
#include "client/update/XZResClient.h"

namespace ROZazuvi {

class XZManager : public Singleton<XZManager> {
public:
    using TextCallback = XZResClient::TextCallback;
    using StatusCallback = XZResClient::StatusCallback;
    using BoolCallback = XZResClient::BoolCallback;
    using ProgressCallback = XZResClient::ProgressCallback;
    using BytesCallback = XZResClient::BytesCallback;

    // Creates a new download client. One made earlier is not disposed: its downloads run on, out of
    // reach, until the facade is released.
    void Init();
    bool Initialized() const { return mClient != nullptr; }
    // The client; null before Init and after the release.
    XZResClient* Client() const { return mClient.get(); }

    // The body of a GET; a failure is thrown.
    std::string GetText(const std::string& reqUrl);
    void GetTextAsync(const std::string& txtUrl, TextCallback onCompleted);
    // A file into savePath/saveName (see XZResClient::AsyncGetFile).
    void GetFileAsync(const std::string& fileUrl, const std::string& savePath, const std::string& saveName,
                      BoolCallback onCompleted, ProgressCallback onProgress, bool rangeRequest = false,
                      const std::string& md5 = "", bool cleanOverdue = false, const std::string& version = "",
                      bool isQuietDownload = false, int limitSpeed = 500, bool useAltHttp = false,
                      uint64_t maxBytes = 0);
    // A file into memory, on the application root; needs no client and cannot be stopped.
    void GetFileAsync(const std::string& path, BytesCallback onCompleted, ProgressCallback onProgress = {});
    void StopAsyncXZ(bool isQuietDownload = false, bool useAltHttp = false);
    std::string SendGetRequest(const std::string& reqUrl, StatusCallback onFailCB);
    std::string SendPostRequest(const std::string& reqUrl, const std::string& postData,
                                StatusCallback onFailCB);
    // Engine requests; onFailCB gets the error text.
    void AsyncGetRequest(const std::string& reqUrl, TextCallback onCompleteCB, TextCallback onFailCB);
    void AsyncPostRequest(const std::string& reqUrl, const std::string& postData, TextCallback onCompleteCB,
                          TextCallback onFailCB);
    // Plain requests on a worker; onFailCB gets a status.
    void AsyncGetRequest(const std::string& reqUrl, TextCallback onCompleteCB, StatusCallback onFailCB);
    void AsyncPostRequest(const std::string& reqUrl, const std::string& postData, TextCallback onCompleteCB,
                          StatusCallback onFailCB);

protected:
    // Disposes the client, which stops its downloads without callbacks.
    void OnRelease() override;

private:
    std::unique_ptr<XZResClient> mClient;
    // Clients replaced by a later Init, kept so that their downloads finish.
    std::vector<std::unique_ptr<XZResClient>> mReplaced;
};

}  // namespace ROZazuvi
