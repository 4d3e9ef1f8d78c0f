'use strict';

// webContents.print, printToPDF and getPrintersAsync: the options are
// checked and given their defaults here; the native side lays the page out
// and prints it.

// Paper sizes of print(), in micrometres (exact names).
const PAPER_SIZES = {
  Letter: { name: 'NA_LETTER', custom_display_name: 'Letter', width_microns: 215900, height_microns: 279400 },
  Legal: { name: 'NA_LEGAL', custom_display_name: 'Legal', width_microns: 215900, height_microns: 355600 },
  Tabloid: { name: 'NA_LEDGER', custom_display_name: 'Tabloid', width_microns: 279400, height_microns: 431800 },
  A0: { name: 'ISO_A0', custom_display_name: 'A0', width_microns: 841000, height_microns: 1189000 },
  A1: { name: 'ISO_A1', custom_display_name: 'A1', width_microns: 594000, height_microns: 841000 },
  A2: { name: 'ISO_A2', custom_display_name: 'A2', width_microns: 420000, height_microns: 594000 },
  A3: { name: 'ISO_A3', custom_display_name: 'A3', width_microns: 297000, height_microns: 420000 },
  A4: { name: 'ISO_A4', custom_display_name: 'A4', width_microns: 210000, height_microns: 297000, is_default: 'true' },
  A5: { name: 'ISO_A5', custom_display_name: 'A5', width_microns: 148000, height_microns: 210000 },
  A6: { name: 'ISO_A6', custom_display_name: 'A6', width_microns: 105000, height_microns: 148000 },
};

// Paper sizes of printToPDF, in inches (looked up in lower case).
const PDF_PAPER_SIZES = {
  letter: { width: 8.5, height: 11 },
  legal: { width: 8.5, height: 14 },
  tabloid: { width: 11, height: 17 },
  ledger: { width: 17, height: 11 },
  a0: { width: 33.1, height: 46.8 },
  a1: { width: 23.4, height: 33.1 },
  a2: { width: 16.54, height: 23.4 },
  a3: { width: 11.7, height: 16.54 },
  a4: { width: 8.27, height: 11.7 },
  a5: { width: 5.83, height: 8.27 },
  a6: { width: 4.13, height: 5.83 },
};

// Every printToPDF request of the process, one after the other.
let pendingPdf = null;
let pdfRequestId = 0;

function checked(value, fallback, type, name) {
  const result = value === null || value === undefined ? fallback : value;
  if (typeof result !== type) throw new TypeError(`${name} must be a ${type}`);
  return result;
}

function pdfSettings(options) {
  const margins = options.margins === null || options.margins === undefined ? {} : options.margins;
  if (typeof margins !== 'object') throw new TypeError('margins must be a object');
  const pageSize = options.pageSize === null || options.pageSize === undefined
    ? 'letter' : options.pageSize;
  let paper;
  if (typeof pageSize === 'string') {
    const size = PDF_PAPER_SIZES[pageSize.toLowerCase()];
    if (!size) throw new Error(`Invalid pageSize ${pageSize}`);
    paper = { paperWidth: size.width, paperHeight: size.height };
  } else if (typeof pageSize === 'object') {
    if (typeof pageSize.width !== 'number' || typeof pageSize.height !== 'number') {
      throw new TypeError('width and height properties are required for pageSize');
    }
    paper = { paperWidth: pageSize.width, paperHeight: pageSize.height };
  } else {
    throw new TypeError('pageSize must be a string or an object');
  }
  if ((margins.top !== undefined && margins.top > paper.paperHeight) ||
      (margins.bottom !== undefined && margins.bottom > paper.paperHeight) ||
      (margins.left !== undefined && margins.left > paper.paperWidth) ||
      (margins.right !== undefined && margins.right > paper.paperWidth)) {
    throw new Error('margins must be less than or equal to pageSize');
  }
  const requestID = ++pdfRequestId;
  return {
    requestID,
    landscape: checked(options.landscape, false, 'boolean', 'landscape'),
    displayHeaderFooter: checked(options.displayHeaderFooter, false, 'boolean', 'displayHeaderFooter'),
    headerTemplate: checked(options.headerTemplate, '', 'string', 'headerTemplate'),
    footerTemplate: checked(options.footerTemplate, '', 'string', 'footerTemplate'),
    printBackground: checked(options.printBackground, false, 'boolean', 'printBackground'),
    scale: checked(options.scale, 1, 'number', 'scale'),
    marginTop: checked(margins.top, 0.4, 'number', 'margins.top'),
    marginBottom: checked(margins.bottom, 0.4, 'number', 'margins.bottom'),
    marginLeft: checked(margins.left, 0.4, 'number', 'margins.left'),
    marginRight: checked(margins.right, 0.4, 'number', 'margins.right'),
    pageRanges: checked(options.pageRanges, '', 'string', 'pageRanges'),
    preferCSSPageSize: checked(options.preferCSSPageSize, false, 'boolean', 'preferCSSPageSize'),
    generateTaggedPDF: checked(options.generateTaggedPDF, false, 'boolean', 'generateTaggedPDF'),
    ...paper,
  };
}

function addPrinting(prototype) {
  prototype.print = function (options = {}, callback) {
    if (typeof options !== 'object' || options === null) {
      throw new TypeError('webContents.print(): Invalid print settings specified.');
    }
    const pageSize = options.pageSize === null || options.pageSize === undefined
      ? 'A4' : options.pageSize;
    if (typeof pageSize === 'object') {
      if (!pageSize.height || !pageSize.width) {
        throw new Error('height and width properties are required for pageSize');
      }
      const height = Math.ceil(pageSize.height);
      const width = Math.ceil(pageSize.width);
      if (width < 352 || height < 352) {
        throw new RangeError('height and width properties must be minimum 352 microns.');
      }
      options.mediaSize = {
        name: 'CUSTOM',
        custom_display_name: 'Custom',
        height_microns: height,
        width_microns: width,
        imageable_area_left_microns: 0,
        imageable_area_bottom_microns: 0,
        imageable_area_right_microns: width,
        imageable_area_top_microns: height,
      };
    } else if (typeof pageSize === 'string' && Object.hasOwn(PAPER_SIZES, pageSize)) {
      const size = PAPER_SIZES[pageSize];
      options.mediaSize = {
        ...size,
        imageable_area_left_microns: 0,
        imageable_area_bottom_microns: 0,
        imageable_area_right_microns: size.width_microns,
        imageable_area_top_microns: size.height_microns,
      };
    } else {
      throw new Error(`Unsupported pageSize: ${pageSize}`);
    }
    if (callback) this._print(options, callback);
    else this._print(options);
  };

  prototype.printToPDF = async function (options) {
    const settings = pdfSettings(options);
    const run = () => this._printToPDF(settings);
    const request = pendingPdf ? pendingPdf.then(run, run) : run();
    // The chain waits for this request however it settles.
    pendingPdf = request.catch(() => {});
    return request;
  };

  prototype.getPrintersAsync = async function () {
    return process._linkedBinding('kestrune_browser_printing').getPrinterListAsync();
  };
}

module.exports = { addPrinting, PAPER_SIZES, PDF_PAPER_SIZES };
