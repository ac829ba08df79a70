/*
 * Holds the SQL texts of the local cache's schema and returns them as a numbered list of
 * migrations. Later texts build on earlier ones: versions 3 and 4 alter the table that version 2
 * creates, so the order must hold.
 */
#include "src/cache_migrations.h"

namespace halvoren {
namespace {

// The texts below are tied to every existing database by their SHA-384:
// not even whitespace may change.

constexpr const char* kInitialTables = R"sql(CREATE TABLE IF NOT EXISTS cached_channels (
    id TEXT PRIMARY KEY,
    type TEXT NOT NULL,
    name TEXT,
    description TEXT,
    avatar_url TEXT,
    owner_id TEXT NOT NULL,
    members_json TEXT,
    last_message_json TEXT,
    last_message_at TEXT,
    unread_count INTEGER DEFAULT 0,
    pinned_at TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT
);

CREATE TABLE IF NOT EXISTS cached_messages (
    id TEXT PRIMARY KEY,
    channel_id TEXT NOT NULL,
    sender_id TEXT NOT NULL,
    sender_json TEXT,
    type TEXT NOT NULL,
    content TEXT NOT NULL DEFAULT '',
    attachments_json TEXT,
    metadata_json TEXT,
    reply_to_id TEXT,
    reply_to_json TEXT,
    reactions_json TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT
);

CREATE INDEX IF NOT EXISTS idx_messages_channel ON cached_messages(channel_id);
CREATE INDEX IF NOT EXISTS idx_messages_channel_created ON cached_messages(channel_id, created_at);

CREATE TABLE IF NOT EXISTS cached_friends (
    id TEXT PRIMARY KEY,
    email TEXT NOT NULL,
    nickname TEXT NOT NULL,
    username TEXT,
    avatar_url TEXT,
    status_message TEXT,
    status TEXT NOT NULL,
    created_at TEXT NOT NULL
);
)sql";

// Messages still being sent, kept across restarts. The key is client_msg_id, so a plain second
// insert of the same message fails instead of adding a duplicate row.
constexpr const char* kPendingMessages = R"sql(CREATE TABLE IF NOT EXISTS pending_messages (
    client_msg_id TEXT PRIMARY KEY,
    channel_id TEXT NOT NULL,
    sender_id TEXT NOT NULL,
    type TEXT NOT NULL,
    status TEXT NOT NULL,
    error TEXT,
    sources_json TEXT NOT NULL,
    multipart_json TEXT,
    created_at TEXT NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_pending_channel ON pending_messages(channel_id);
)sql";

// SQLite has no IF NOT EXISTS for ADD COLUMN, so a second run would fail on the duplicate column;
// this text relies on being applied once. Rows already present get NULL. The newline before the
// closing delimiter belongs to the text and so to its hash.
constexpr const char* kPreviewDataUrl = R"sql(ALTER TABLE pending_messages ADD COLUMN preview_data_url TEXT;
)sql";

// Two statements in one migration. Both columns are nullable, so a row without a known preview
// size stays valid.
constexpr const char* kPreviewSize = R"sql(ALTER TABLE pending_messages ADD COLUMN preview_w INTEGER;
ALTER TABLE pending_messages ADD COLUMN preview_h INTEGER;
)sql";

// Rows that give no sort_order share 0, so sorting by that column alone leaves their order among
// themselves open.
constexpr const char* kCachedTenants = R"sql(CREATE TABLE IF NOT EXISTS cached_tenants (
    id TEXT PRIMARY KEY,
    json TEXT NOT NULL,
    sort_order INTEGER NOT NULL DEFAULT 0
);
)sql";

}  // namespace

// A schema change goes in as version 6 with a text of its own, even for a table created above,
// because databases that have already applied a version keep its checksum.
std::vector<shell::sql::Migration> cache_migrations() {
  return {
      {1, "create initial tables", kInitialTables},
      {2, "create pending_messages (전송 중인 메시지: 앱을 닫았다 다시 열어도 남아 있고 다시 시도됨)",
       kPendingMessages},
      {3, "pending_messages.preview_data_url (재시작 후에도 미리보기를 다시 그림)", kPreviewDataUrl},
      {4, "pending_messages.preview_w/h (재시작 후에도 미리보기 상자 크기 유지)", kPreviewSize},
      {5, "cached_tenants (워크스페이스 목록 캐시: 오프라인 콜드 스타트에도 워크스페이스 전환기가 비지 않도록)",
       kCachedTenants},
  };
}

}  // namespace halvoren
