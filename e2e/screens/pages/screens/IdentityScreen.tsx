// Conversation pictures and the official badge: group mosaics of one,
// three and five other members, a group whose photo wins over its mosaic,
// and the badge at sizes 16 and 40 beside a name. Photos come from
// a storage server that only the test answers.
import { OfficialBadge } from "../../../../web/widgets/OfficialBadge";
import { ChannelAvatar } from "../../../../web/widgets/ChannelAvatar";
import { channel, ME, named } from "../../../../web/widgets/testing/channels";
import { StorageClient } from "../../../../web/server/storage";

const STORAGE_URL = "http://storage.screens.test";

const CASES = {
  one: channel("group", {}, named("Ann")),
  three: channel("group", {}, named("Ann", "Ben", "Cy")),
  five: channel("public", { name: "News" }, named("Ann", "Ben", "Cy", "Di", "Ed")),
  photo: channel("group", { name: "Team", avatar_url: "public/team.png" }, named("Ann", "Ben", "Cy")),
};

export function IdentityScreen() {
  StorageClient.client().initialize(STORAGE_URL);
  return (
    <div style={{ display: "flex", flexDirection: "column", gap: 16, padding: 16 }}>
      {Object.entries(CASES).map(([name, subject]) => (
        <div key={name} data-case={name}>
          <ChannelAvatar channel={subject} currentUserId={ME} />
        </div>
      ))}
      {[16, 40].map((size) => (
        <div key={size} data-badge={size} style={{ display: "flex", alignItems: "center", fontSize: size }}>
          <span className="badge-name">Halvoren</span>
          <OfficialBadge size={size} />
        </div>
      ))}
    </div>
  );
}
