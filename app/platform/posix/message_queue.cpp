/*
 * Lets long trvcore routines and other callers keep the window alive by serving pending Qt events
 * on the calling thread.
 */
#include "platform/message_queue.h"

#include "trvcore.h"

#include <QCoreApplication>

namespace platform {

namespace {

void ServeQueue() {
    QCoreApplication::processEvents();
}

} // namespace

void ProcessMessages() {
    QCoreApplication::processEvents();
}

void InstallTrvcoreMessageHandler() {
    TRVSetMessageHandler(&ServeQueue);
}

} // namespace platform
