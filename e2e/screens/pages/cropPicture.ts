// The cropper test's picture: a 400 x 300 grid of twelve 100 px cells, row
// by row, each its own colour. Shared by the page that draws it and the
// test that checks the JPEG made from it.

export const CROP_PICTURE = { width: 400, height: 300, cell: 100, columns: 4 } as const;

export const CROP_PICTURE_COLOURS: readonly (readonly [number, number, number])[] = [
  [255, 0, 0],
  [0, 255, 0],
  [0, 0, 255],
  [255, 255, 0],
  [255, 0, 255],
  [0, 255, 255],
  [128, 0, 0],
  [0, 128, 0],
  [0, 0, 128],
  [255, 255, 255],
  [0, 0, 0],
  [255, 128, 0],
];
