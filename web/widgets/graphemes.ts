// One grapheme segmenter for the page, made when first needed: its rules
// are loaded by the engine only when a text needs them.
let segmenter: Intl.Segmenter | undefined;

/** The page's segmenter of user-perceived characters. */
export function graphemeSegmenter(): Intl.Segmenter {
  segmenter ??= new Intl.Segmenter(undefined, { granularity: "grapheme" });
  return segmenter;
}
