// The official-account badge, drawn here and embedded as a data URL so it
// shows without any network: a blue shield with a white check mark.

const SHIELD = "M50 4 L90 20 L90 50 C90 74 72 90 50 98 C28 90 10 74 10 50 L10 20 Z";
const CHECK = "M33 52 l12 12 l24 -26";
const STROKE = 'fill="none" stroke-width="11" stroke-linecap="round" stroke-linejoin="round"';

const SVG = [
  '<svg xmlns="http://www.w3.org/2000/svg" width="116" height="116" viewBox="-8 -8 116 116">',
  "<defs>",
  '<linearGradient id="fill" x1="0" y1="0" x2="1" y2="1">',
  '<stop offset="0" stop-color="#7aa6ff"/><stop offset="0.5" stop-color="#2563eb"/><stop offset="1" stop-color="#0b1f63"/>',
  "</linearGradient>",
  '<radialGradient id="shine" cx="0.32" cy="0.22" r="0.5">',
  '<stop offset="0" stop-color="#ffffff" stop-opacity="0.5"/><stop offset="1" stop-color="#ffffff" stop-opacity="0"/>',
  "</radialGradient>",
  '<filter id="shadow" x="-20%" y="-20%" width="140%" height="140%">',
  '<feDropShadow dx="1" dy="2" stdDeviation="1.3" flood-color="#000000" flood-opacity="0.32"/>',
  "</filter>",
  "</defs>",
  '<g filter="url(#shadow)">',
  `<path d="${SHIELD}" fill="url(#fill)"/>`,
  `<path d="${SHIELD}" fill="url(#shine)"/>`,
  `<path d="${CHECK}" ${STROKE} stroke="#000000" stroke-opacity="0.28" transform="translate(1.1 1.5)"/>`,
  `<path d="${CHECK}" ${STROKE} stroke="#ffffff"/>`,
  `<path d="${CHECK}" ${STROKE} stroke="#ffffff" stroke-opacity="0.45" transform="translate(-0.7 -0.9)"/>`,
  "</g>",
  "</svg>",
].join("");

export const OFFICIAL_BADGE_IMAGE = `data:image/svg+xml,${encodeURIComponent(SVG)}`;
