#pragma once

#include "KeyedListModel.h"
#include "core/api/MessageRecords.h"
#include "core/api/ServerRecords.h"

#include <QVariantMap>

namespace murmela {

// The service records as QML reads them: one role per field, nested records as maps and lists of maps,
// absent optional values as undefined.
KeyedListModel<Server>* newServerModel(QObject* parent);
KeyedListModel<Category>* newCategoryModel(QObject* parent);
KeyedListModel<Channel>* newChannelModel(QObject* parent);
KeyedListModel<Member>* newMemberModel(QObject* parent);
KeyedListModel<Role>* newRoleModel(QObject* parent);
KeyedListModel<Command>* newCommandModel(QObject* parent);
// Channel and conversation messages alike (the owner field that is empty reads as an empty text).
KeyedListModel<Message>* newMessageModel(QObject* parent);

QVariantMap toVariantMap(const Server& server);
QVariantMap toVariantMap(const Channel& channel);
QVariantMap toVariantMap(const Member& member);
QVariantMap toVariantMap(const Message& message);
QVariantMap toVariantMap(const ReplyReference& reply);
QVariantMap toVariantMap(const Attachment& attachment);
QVariantMap toVariantMap(const Reaction& reaction);
QVariantMap toVariantMap(const Poll& poll);
QVariantMap toVariantMap(const LinkPreview& preview);
QVariantList toVariantList(const QList<Attachment>& attachments);
QVariantList toVariantList(const QList<Reaction>& reactions);

} // namespace murmela
