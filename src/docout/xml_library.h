// libxml2, loaded at the first XML document read, made or written rather than at every start
// of the program and its tools: it brings ICU's libraries (tens of megabytes of tables) that the
// crash sweeps and the tests would otherwise map thousands of times for runs that never touch
// XML.
//
//   Rule 1: the XML documents (txml.h) and the invoice import's reader
//           (currency/szlaimport_olvas.cpp) call libxml2 only through this table, which names
//           every function either calls and the globals their macros stand for.
//   Rule 2: libxml2's allocator and its error handler are globals behind macros (`xmlFree` a
//           variable holding a function, `xmlStructuredError` a per-thread slot); the table
//           reaches them through the variable's address and the slot's accessor, read at each
//           use, since libxml2 may change them after the table is filled.
//   Rule 3: a table whose failure is set has no function to call: a document is then not
//           read, made or written, and answers that text ("... nem tölthető be: " and the
//           loader's words). Every other call works on a node, which exists only when the
//           library loaded; use() is therefore for tests that hold no node.
#pragma once

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>

#include <string>
#include <vector>

#include "runtime/core/late_library.h"

namespace docout {

//! The functions of libxml2 the program calls; null where the library or one of them is missing.
struct XmlLibrary : rt::core::LibraryTable {
  decltype(&::xmlAddChild) add_child = nullptr;
  decltype(&::xmlAddNextSibling) add_next_sibling = nullptr;
  decltype(&::xmlAddPrevSibling) add_prev_sibling = nullptr;
  decltype(&::xmlCtxtReadFd) ctxt_read_fd = nullptr;
  decltype(&::xmlCtxtReadMemory) ctxt_read_memory = nullptr;
  decltype(&::xmlDOMWrapAdoptNode) dom_wrap_adopt_node = nullptr;
  decltype(&::xmlDOMWrapReconcileNamespaces) dom_wrap_reconcile_namespaces = nullptr;
  decltype(&::xmlDocCopyNode) doc_copy_node = nullptr;
  decltype(&::xmlFindCharEncodingHandler) find_char_encoding_handler = nullptr;
  decltype(&::xmlFreeDoc) free_doc = nullptr;
  decltype(&::xmlFreeNode) free_node = nullptr;
  decltype(&::xmlFreeParserCtxt) free_parser_ctxt = nullptr;
  decltype(&::xmlFreeTextReader) free_text_reader = nullptr;
  decltype(&::xmlGetLineNo) get_line_no = nullptr;
  decltype(&::xmlInitParser) init_parser = nullptr;
  decltype(&::xmlNewCDataBlock) new_cdata_block = nullptr;
  decltype(&::xmlNewDoc) new_doc = nullptr;
  decltype(&::xmlNewDocComment) new_doc_comment = nullptr;
  decltype(&::xmlNewDocNode) new_doc_node = nullptr;
  decltype(&::xmlNewDocPI) new_doc_pi = nullptr;
  decltype(&::xmlNewDocText) new_doc_text = nullptr;
  decltype(&::xmlNewNs) new_ns = nullptr;
  decltype(&::xmlNewParserCtxt) new_parser_ctxt = nullptr;
  decltype(&::xmlNewProp) new_prop = nullptr;
  decltype(&::xmlNodeDumpOutput) node_dump_output = nullptr;
  decltype(&::xmlNodeGetContent) node_get_content = nullptr;
  decltype(&::xmlNodeSetContent) node_set_content = nullptr;
  decltype(&::xmlOutputBufferClose) output_buffer_close = nullptr;
  decltype(&::xmlOutputBufferCreateIO) output_buffer_create_io = nullptr;
  decltype(&::xmlOutputBufferWrite) output_buffer_write = nullptr;
  decltype(&::xmlReaderForFile) reader_for_file = nullptr;
  decltype(&::xmlSetExternalEntityLoader) set_external_entity_loader = nullptr;
  decltype(&::xmlSetStructuredErrorFunc) set_structured_error_func = nullptr;
  decltype(&::xmlStrdup) strdup = nullptr;
  decltype(&::xmlTextReaderConstLocalName) text_reader_const_local_name = nullptr;
  decltype(&::xmlTextReaderDepth) text_reader_depth = nullptr;
  decltype(&::xmlTextReaderExpand) text_reader_expand = nullptr;
  decltype(&::xmlTextReaderIsEmptyElement) text_reader_is_empty_element = nullptr;
  decltype(&::xmlTextReaderLocatorLineNumber) text_reader_locator_line_number = nullptr;
  decltype(&::xmlTextReaderNext) text_reader_next = nullptr;
  decltype(&::xmlTextReaderNodeType) text_reader_node_type = nullptr;
  decltype(&::xmlTextReaderRead) text_reader_read = nullptr;
  decltype(&::xmlTextReaderSetErrorHandler) text_reader_set_error_handler = nullptr;
  decltype(&::xmlUnlinkNode) unlink_node = nullptr;
  // Rule 2: the globals the header's macros name.
  xmlFreeFunc* free_function = nullptr;
  decltype(&::__xmlStructuredError) structured_error = nullptr;
  decltype(&::__xmlStructuredErrorContext) structured_error_context = nullptr;

  //! What `xmlFree` does: gives back memory libxml2 handed out.
  void free(void* memory) const { (*free_function)(memory); }

  void bind(rt::core::SymbolFinder& find);
};

//! The table, libxml2 loaded at the first call.
const XmlLibrary& libxml();

namespace detail {
//! The library file the next libxml() loads (by default "libxml2.so.2"); for tests of a
//! system without it (rule 3).
void use_xml_library(std::vector<std::string> sonames);
}  // namespace detail

}  // namespace docout
