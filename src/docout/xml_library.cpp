// libxml2's functions and globals looked up at the first XML document (xml_library.h).
#include "docout/xml_library.h"

namespace docout {

void XmlLibrary::bind(rt::core::SymbolFinder& find) {
  find("xmlAddChild", add_child);
  find("xmlAddNextSibling", add_next_sibling);
  find("xmlAddPrevSibling", add_prev_sibling);
  find("xmlCtxtReadFd", ctxt_read_fd);
  find("xmlCtxtReadMemory", ctxt_read_memory);
  find("xmlDOMWrapAdoptNode", dom_wrap_adopt_node);
  find("xmlDOMWrapReconcileNamespaces", dom_wrap_reconcile_namespaces);
  find("xmlDocCopyNode", doc_copy_node);
  find("xmlFindCharEncodingHandler", find_char_encoding_handler);
  find("xmlFreeDoc", free_doc);
  find("xmlFreeNode", free_node);
  find("xmlFreeParserCtxt", free_parser_ctxt);
  find("xmlFreeTextReader", free_text_reader);
  find("xmlGetLineNo", get_line_no);
  find("xmlInitParser", init_parser);
  find("xmlNewCDataBlock", new_cdata_block);
  find("xmlNewDoc", new_doc);
  find("xmlNewDocComment", new_doc_comment);
  find("xmlNewDocNode", new_doc_node);
  find("xmlNewDocPI", new_doc_pi);
  find("xmlNewDocText", new_doc_text);
  find("xmlNewNs", new_ns);
  find("xmlNewParserCtxt", new_parser_ctxt);
  find("xmlNewProp", new_prop);
  find("xmlNodeDumpOutput", node_dump_output);
  find("xmlNodeGetContent", node_get_content);
  find("xmlNodeSetContent", node_set_content);
  find("xmlOutputBufferClose", output_buffer_close);
  find("xmlOutputBufferCreateIO", output_buffer_create_io);
  find("xmlOutputBufferWrite", output_buffer_write);
  find("xmlReaderForFile", reader_for_file);
  find("xmlSetExternalEntityLoader", set_external_entity_loader);
  find("xmlSetStructuredErrorFunc", set_structured_error_func);
  find("xmlStrdup", strdup);
  find("xmlTextReaderConstLocalName", text_reader_const_local_name);
  find("xmlTextReaderDepth", text_reader_depth);
  find("xmlTextReaderExpand", text_reader_expand);
  find("xmlTextReaderIsEmptyElement", text_reader_is_empty_element);
  find("xmlTextReaderLocatorLineNumber", text_reader_locator_line_number);
  find("xmlTextReaderNext", text_reader_next);
  find("xmlTextReaderNodeType", text_reader_node_type);
  find("xmlTextReaderRead", text_reader_read);
  find("xmlTextReaderSetErrorHandler", text_reader_set_error_handler);
  find("xmlUnlinkNode", unlink_node);
  find("xmlFree", free_function);
  find("__xmlStructuredError", structured_error);
  find("__xmlStructuredErrorContext", structured_error_context);
}

namespace {
rt::core::LateLibrary<XmlLibrary> xml_library({{"libxml2.so.2"},
                                               "az XML könyvtár nem tölthető be: ",
                                               "az XML könyvtárból hiányzik: "});
}  // namespace

const XmlLibrary& libxml() { return xml_library.get(); }

namespace detail {
void use_xml_library(std::vector<std::string> sonames) { xml_library.use(std::move(sonames)); }
}  // namespace detail

}  // namespace docout
