// The person a conversation hands to the profile for one of its members:
// the conversation's own name and picture win when set.
import { describe, expect, it } from "vitest";

import { normalizeChannel, type ChannelMember } from "../server/records";
import { member } from "../widgets/testing/channels";
import { personOfMember } from "./profilePerson";

function channelMember(spec: Parameters<typeof member>[0]): ChannelMember {
  const built = normalizeChannel({ id: "c-1", type: "group", members: [member(spec)] });
  const found = built?.members[0];
  if (found?.user == null) throw new Error("the fixture member did not normalise");
  return found;
}

describe("personOfMember", () => {
  it.each([
    ["the member's own name and picture", { nickname: "Captain", avatar: "m.png" }, "Captain", "m.png"],
    ["the user's when the member sets none", {}, "Bob", "u.png"],
    ["a name from one and a picture from the other", { nickname: "Captain" }, "Captain", "u.png"],
  ])("takes %s", (_name, override, nickname, avatar) => {
    const shown = channelMember({ id: "u-bob", userNickname: "Bob", userAvatar: "u.png", ...override });
    expect(personOfMember(shown, shown.user!)).toMatchObject({ id: "u-bob", nickname, avatar_url: avatar });
  });
});
