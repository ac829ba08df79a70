// The tag editor's text as table cases: what a typed text saves, and how a
// suggestion joins it.
import { describe, expect, it } from "vitest";

import { appendSuggestedTag, parseTagText, tagEditorText, tagsToSave } from "./starTags";

describe("parseTagText", () => {
  it.each([
    [" a , , b ", ["a", "b"]],
    ["work,Work, WORK", ["work"]],
    ["  , ,,", []],
    ["", []],
    ["trip to Busan", ["trip to Busan"]],
  ])("%j holds %j", (text, names) => {
    expect(parseTagText(text)).toEqual(names);
  });

  it("reads back the text the editor opens with", () => {
    expect(parseTagText(tagEditorText(["work", "urgent"]))).toEqual(["work", "urgent"]);
  });
});

describe("tagsToSave", () => {
  it.each([
    ["new names", " a , , b ", [], ["a", "b"]],
    ["a name added", "work, urgent", ["work"], ["work", "urgent"]],
    ["the same names, spaced and cased otherwise", " Work ,urgent", ["work", "urgent"], null],
    ["only commas and spaces, over tags", " , , ", ["work"], null],
    ["only commas and spaces, without tags", ",", [], null],
    ["an emptied field over tags", "", ["work"], []],
    ["an empty field without tags", "", [], null],
    ["the same names in another order", "urgent, work", ["work", "urgent"], ["urgent", "work"]],
  ])("%s", (_, text, current, expected) => {
    expect(tagsToSave(text, current)).toEqual(expected);
  });
});

describe("appendSuggestedTag", () => {
  it.each([
    ["", "work", "work"],
    ["urgent", "work", "urgent, work"],
    ["urgent, ", "work", "urgent, work"],
    ["urgent ,, ", "work", "urgent, work"],
    ["Work, urgent", "work", "Work, urgent"],
    ["workshop", "work", "workshop, work"],
  ])("%j + %j -> %j", (text, name, expected) => {
    expect(appendSuggestedTag(text, name)).toEqual(expected);
  });
});
