/*
 * Holds the current download client and passes requests on to it, checking before each use that
 * there is one. Init creates the client and sets an earlier one aside, and OnRelease ends them
 * all. The download into memory is the exception: it runs on the application root and does not
 * touch the held client.
 */
#include "client/update/XZManager.h"

#include "client/core/app/DOZuvora.h"
#include "client/core/log/DIDid.h"

namespace ROZazuvi {

void XZManager::Init() {
    // The old client is moved aside, not destroyed, because its destructor disposes it and would
    // stop its downloads.
    if (mClient) mReplaced.push_back(std::move(mClient));
    mClient = std::make_unique<XZResClient>();
}

std::string XZManager::GetText(const std::string& reqUrl) {
    // The empty text before Init looks the same as an empty reply; Initialized tells the two
    // apart.
    return mClient ? mClient->SyncGetText(reqUrl) : std::string();
}

void XZManager::GetTextAsync(const std::string& txtUrl, TextCallback onCompleted) {
    if (mClient) mClient->AsyncGetText(txtUrl, std::move(onCompleted));
}

void XZManager::GetFileAsync(const std::string& fileUrl, const std::string& savePath,
                             const std::string& saveName, BoolCallback onCompleted,
                             ProgressCallback onProgress, bool rangeRequest, const std::string& md5,
                             bool cleanOverdue, const std::string& version, bool isQuietDownload,
                             int limitSpeed, bool useAltHttp, uint64_t maxBytes) {
    // Before Init not even onCompleted(false) is called, so a caller that waits for the callback
    // must make sure of Init first.
    if (!mClient) return;
    mClient->AsyncGetFile(fileUrl, savePath, saveName, std::move(onCompleted), std::move(onProgress),
                          rangeRequest, md5, cleanOverdue, version, isQuietDownload, limitSpeed, useAltHttp,
                          maxBytes);
}

void XZManager::GetFileAsync(const std::string& path, BytesCallback onCompleted,
                             ProgressCallback onProgress) {
    // Without a root the failure is only logged and neither callback runs.
    if (!DOZuvora::HasInstance()) {
        DIDid::Error("AsyncDownloadFile Error: no application root to run the download on, url: " + path);
        return;
    }
    DOZuvora::Instance()->StartCoroutine(
        XZResClient::AsyncGetFile(path, std::move(onCompleted), std::move(onProgress)));
}

void XZManager::StopAsyncXZ(bool isQuietDownload, bool useAltHttp) {
    // Reaches the current client only; downloads of clients replaced by a later Init go on.
    if (mClient) mClient->StopAsyncXZ(isQuietDownload, useAltHttp);
}

std::string XZManager::SendGetRequest(const std::string& reqUrl, StatusCallback onFailCB) {
    // onFailCB is not called when there is no client, so an empty result without a callback does
    // not prove success.
    return mClient ? mClient->SendGetRequest(reqUrl, std::move(onFailCB)) : std::string();
}

std::string XZManager::SendPostRequest(const std::string& reqUrl, const std::string& postData,
                                       StatusCallback onFailCB) {
    return mClient ? mClient->SendPostRequest(reqUrl, postData, std::move(onFailCB)) : std::string();
}

void XZManager::AsyncGetRequest(const std::string& reqUrl, TextCallback onCompleteCB, TextCallback onFailCB) {
    // The type of the failure callback picks the overload, and with it the way the request runs: a
    // text callback leads to a routine on the application root.
    if (mClient) mClient->AsyncGetRequest(reqUrl, std::move(onCompleteCB), std::move(onFailCB));
}

void XZManager::AsyncPostRequest(const std::string& reqUrl, const std::string& postData,
                                 TextCallback onCompleteCB, TextCallback onFailCB) {
    if (mClient) mClient->AsyncPostRequest(reqUrl, postData, std::move(onCompleteCB), std::move(onFailCB));
}

void XZManager::AsyncGetRequest(const std::string& reqUrl, TextCallback onCompleteCB,
                                StatusCallback onFailCB) {
    // A status callback leads to the thread pool instead and needs no application root.
    if (mClient) mClient->AsyncGetRequest(reqUrl, std::move(onCompleteCB), std::move(onFailCB));
}

void XZManager::AsyncPostRequest(const std::string& reqUrl, const std::string& postData,
                                 TextCallback onCompleteCB, StatusCallback onFailCB) {
    if (mClient) mClient->AsyncPostRequest(reqUrl, postData, std::move(onCompleteCB), std::move(onFailCB));
}

void XZManager::OnRelease() {
    // Dispose runs here and again in the destructor that reset calls, so it has to bear being
    // called twice. Clearing mReplaced disposes the older clients through their destructors. Init
    // may be called again afterwards.
    if (mClient) mClient->Dispose();
    mClient.reset();
    mReplaced.clear();
}

}  // namespace ROZazuvi
